#pragma once
#include "core/Value.h"

#include <algorithm>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small shared helpers: e-mail syntax, sorting by a key, the locale's measurement system, the
// system version, multitasking, the per-install identifier and the SHA-1 text digest.
class ZVHelper {
public:
    static constexpr char kUniqueIdentifierKey[] = "uniqueIdentifierForThisAppInstall";

    // True when the whole text is an address of the form local@domain.tld with a top-level
    // domain of two to four letters; false for none.
    static bool isEmailValid(const std::optional<std::string>& text);

    // A sorted copy: elements compared by their value under the key path (see valueForKeyPath
    // below), ascending or descending; equal values keep their order. Absent values sort first.
    template <class T>
    static std::vector<T> sortedArrayWithArrayPropertyKeyAscending(const std::vector<T>& array,
                                                                   const std::string& propertyKey,
                                                                   bool ascending);

    // The current locale uses the metric system.
    static bool currentLocaleUsesMetric();
    // The system version's leading number (at most one decimal point) times ten, rounded:
    // "7.0.4" gives 70, "6.1" gives 61.
    static float iOSVersionAsFloat();
    static bool isBackgroundSupported();
    // A UUID made on first use and kept in the user defaults; the same text afterwards.
    static std::string uniqueIdentifier();
    // SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits.
    static std::string sha1(std::string_view text);

    // Order of two values as their own comparison gives it: numbers by value, texts by their
    // bytes, dates by time. Absent values come first; values of different kinds order by kind.
    static int compareValues(const core::Value& a, const core::Value& b);
    // Reads the version number out of a system version text (exposed for tests).
    static float versionAsFloat(std::string_view versionText);
};

// The value at a dotted key path: dictionaries are walked by key; objects (held by pointer)
// answer through their own `core::Value valueForKey(const std::string&) const`.
template <class T> core::Value valueForKeyPath(const T& element, const std::string& keyPath) {
    if constexpr (std::same_as<T, core::Value>) {
        const core::Value* current = &element;
        size_t start = 0;
        while (start <= keyPath.size()) {
            size_t end = keyPath.find('.', start);
            if (end == std::string::npos) end = keyPath.size();
            current = &(*current)[keyPath.substr(start, end - start)];
            start = end + 1;
        }
        return *current;
    } else if constexpr (requires { element->valueForKey(keyPath); }) {
        if (!element) return core::Value();
        size_t dot = keyPath.find('.');
        if (dot == std::string::npos) return element->valueForKey(keyPath);
        return valueForKeyPath(element->valueForKey(keyPath.substr(0, dot)), keyPath.substr(dot + 1));
    } else {
        static_assert(
            requires { element.valueForKey(keyPath); }, "element has no values by key");
        size_t dot = keyPath.find('.');
        if (dot == std::string::npos) return element.valueForKey(keyPath);
        return valueForKeyPath(element.valueForKey(keyPath.substr(0, dot)), keyPath.substr(dot + 1));
    }
}

template <class T>
std::vector<T> ZVHelper::sortedArrayWithArrayPropertyKeyAscending(const std::vector<T>& array,
                                                                  const std::string& propertyKey,
                                                                  bool ascending) {
    std::vector<std::pair<core::Value, size_t>> keyed;
    keyed.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i)
        keyed.emplace_back(valueForKeyPath(array[i], propertyKey), i);
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        int order = compareValues(a.first, b.first);
        return ascending ? order < 0 : order > 0;
    });
    std::vector<T> sorted;
    sorted.reserve(array.size());
    for (const auto& k : keyed)
        sorted.push_back(array[k.second]);
    return sorted;
}
