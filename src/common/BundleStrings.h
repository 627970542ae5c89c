#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-language strings tables of a bundle: "<bundle>/strings/<language>.lproj/<table>.strings"
// (see docs/strings.md for the file format). The language folder is chosen once per lookup
// from the user's preferred languages; English is the fallback.
struct BundleStrings {
    using Table = std::map<std::string, std::string>;

    static constexpr char kDefaultTable[] = "Localizable";
    static constexpr char kDevelopmentLanguage[] = "en";

    // The text of the key in the table of the best language folder; `value` when the key is
    // missing, or the key itself when `value` is empty too. An empty table name means the
    // default table.
    static std::string localizedStringForKeyValueTable(const std::string& bundlePath, const std::string& key,
                                                       const std::string& value, const std::string& table);

    // The language folders ("de", "en") that the bundle has, sorted.
    static std::vector<std::string> localizations(const std::string& bundlePath);
    // The language folder chosen for the preferred languages; none when the bundle has no
    // matching folder and no English one.
    static std::optional<std::string>
    preferredLocalization(const std::string& bundlePath, const std::vector<std::string>& preferredLanguages);
    // The parsed table of a language (cached per file; files of a bundle do not change while
    // it is in use). Null when the file is missing.
    static std::shared_ptr<const Table> table(const std::string& bundlePath, const std::string& language,
                                              const std::string& table);

    // Reads a strings file. Entries before a syntax error are kept; `error` (when given)
    // receives a description of the first one.
    static Table parse(std::string_view text, std::string* error = nullptr);
};
