#pragma once
#include "core/Format.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace core {
class Bundle;
}

// User-visible texts by key. A downloadable strings bundle ("Localization.bundle" in the
// documents folder) is preferred over the application package's own strings, so that texts
// can be replaced without a new build. Most keys are the English text itself.
class ZVLocalization {
public:
    static constexpr char kLocalizationBundleName[] = "Localization.bundle";
    // What the downloadable bundle answers for a key it lacks.
    static constexpr char kNotFoundMarker[] = "STR-NOT-FOUND";

    // The shared service, made on first use.
    static std::shared_ptr<ZVLocalization> sharedLocalization();
    // A service of its own that looks at the documents folder afresh, as the shared one does
    // at the next start (the application uses the shared one).
    static std::shared_ptr<ZVLocalization> create();

    // The text of the key in the default table. The comment documents the key for
    // translators; it plays no part in the lookup.
    std::string localizedStringWithKeyComment(const std::string& key, const std::string& comment) const;
    // The same in a named table (none: the default table).
    std::string localizedStringWithKeyCommentTable(const std::string& key, const std::string& comment,
                                                   const std::optional<std::string>& table) const;
    // The full lookup, with an optional sub-bundle ("socialResources") found as a resource of
    // type "bundle" inside the downloadable bundle and inside the package. The key itself
    // when no table holds it; none when the package has no such sub-bundle either.
    std::optional<std::string>
    localizedStringWithKeyCommentTableBundle(const std::string& key, const std::string& comment,
                                             const std::optional<std::string>& table,
                                             const std::optional<std::string>& bundle) const;

    // A translated format filled with the arguments. The translation is used only when its
    // placeholders take the same arguments as the key's own (the English format); otherwise
    // the key is the format, so no outside text reaches the formatting unchecked.
    template <class... Args>
    std::string localizedFormatWithKeyComment(const std::string& key, const std::string& comment,
                                              const Args&... args) const {
        std::string translated = localizedStringWithKeyComment(key, comment);
        if (auto text = core::formatChecked(translated, key, args...)) return *text;
        return core::format(key, args...);
    }

    // Whether anything (file or folder) exists at localizationBundlePath() now.
    bool localizationBundlePathExists() const;

    std::string localizationBundlePath() const;
    // Also forgets the opened bundle, so the next lookup opens the bundle at the new path.
    void setLocalizationBundlePath(std::string path);
    // Whether anything existed at the path when the service was made.
    bool bundleExists() const;
    // The downloadable bundle, opened on first use; null while bundleExists() is false or the
    // path holds no bundle.
    std::shared_ptr<const core::Bundle> localizationBundle() const;

    std::optional<std::string> defaultLocalizationTable() const;
    void setDefaultLocalizationTable(std::optional<std::string> table);

private:
    ZVLocalization();

    mutable std::mutex _mutex;
    std::string _localizationBundlePath;
    bool _bundleExists = false;
    mutable std::shared_ptr<const core::Bundle> _localizationBundle;
    std::optional<std::string> _defaultLocalizationTable;
};

// The shared localization's text for a key of the default table: what screens show.
std::string localized(const std::string& key, const std::string& comment);
