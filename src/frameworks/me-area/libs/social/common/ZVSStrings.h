#pragma once
#include "core/Format.h"

#include <functional>
#include <optional>
#include <string>

// The social library's texts: the English text is the key, looked up in the strings table
// "social" of the resource bundle "socialResources". The application's localization lives
// above this library, so the application hands its lookup over at start; until then (and
// when the lookup finds no bundle) the key stands for itself.
struct ZVSStrings {
    static constexpr char kTable[] = "social";
    static constexpr char kBundle[] = "socialResources";
    using Lookup =
        std::function<std::optional<std::string>(const std::string& key, const std::string& comment,
                                                 const std::string& table, const std::string& bundle)>;
    static void setLookup(Lookup lookup);
    static std::string localized(const std::string& key, const std::string& comment = {});
    // A text of the application's own default table (empty table and bundle to the lookup).
    static std::string localizedInMainTable(const std::string& key, const std::string& comment = {});
    // The application's display name (its information value "CFBundleDisplayName").
    static std::string applicationDisplayName();
    // A translated format, used only when it takes the same arguments as the English text.
    template <class... Args> static std::string localizedFormat(const char* key, const Args&... args) {
        if (auto text = core::formatChecked(localized(key), key, args...)) return *text;
        return core::format(key, args...);
    }
};
