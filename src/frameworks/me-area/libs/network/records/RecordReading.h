#pragma once
// Internal to the network library: reading the records of the service's answers. Keys are
// tested for presence one by one; a missing key leaves the field at its default. Present
// values are read leniently (NullBehaveLikeNil: a JSON null reads as "", 0 or false; texts
// and numbers alike). Nested objects and lists are type-checked: a null or a value of
// another type reads as absent.
#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"
#include "frameworks/me-area/libs/network/NumberServerTimestamp.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvnetwork_detail {

inline bool has(const core::Dictionary* d, const std::string& key) {
    return d && NullBehaveLikeNil::has(*d, key);
}
inline const core::Value& at(const core::Dictionary* d, const std::string& key) {
    return NullBehaveLikeNil::value(d, key);
}

inline std::optional<std::string> optionalText(const core::Dictionary* d, const std::string& key) {
    if (!has(d, key)) return std::nullopt;
    return NullBehaveLikeNil::stringValue(at(d, key));
}
inline void readText(const core::Dictionary* d, const std::string& key, std::optional<std::string>& field) {
    if (has(d, key)) field = NullBehaveLikeNil::stringValue(at(d, key));
}
inline void readInt(const core::Dictionary* d, const std::string& key, int32_t& field) {
    if (has(d, key)) field = NullBehaveLikeNil::intValue(at(d, key));
}
inline void readLongLong(const core::Dictionary* d, const std::string& key, int64_t& field) {
    if (has(d, key)) field = NullBehaveLikeNil::longLongValue(at(d, key));
}
inline void readBool(const core::Dictionary* d, const std::string& key, bool& field) {
    if (has(d, key)) field = NullBehaveLikeNil::boolValue(at(d, key));
}

// A server timestamp (milliseconds since 1970, number or text) as a date; none when missing.
inline std::optional<core::Date> serverDate(const core::Dictionary* d, const std::string& key) {
    if (!has(d, key)) return std::nullopt;
    return NumberServerTimestamp::serverTimestampValue(NullBehaveLikeNil::longLongValue(at(d, key)));
}

// A nested object or list; none when missing, null or of another type.
inline const core::Dictionary* object(const core::Dictionary* d, const std::string& key) {
    return NullBehaveLikeNil::dictionary(at(d, key));
}
inline const core::Array* list(const core::Dictionary* d, const std::string& key) {
    return NullBehaveLikeNil::array(at(d, key));
}

// A list of records, one per object element in order (other elements are skipped); none when
// the key is missing or holds no list. R is made from a `const core::Dictionary*`.
template <class R>
std::optional<std::vector<R>> recordList(const core::Dictionary* d, const std::string& key) {
    const core::Array* elements = list(d, key);
    if (!elements) return std::nullopt;
    std::vector<R> records;
    records.reserve(elements->size());
    for (const core::Value& element : *elements) {
        if (const core::Dictionary* e = NullBehaveLikeNil::dictionary(element)) records.emplace_back(e);
    }
    return records;
}

// The answer of a response as a plain pointer (null without one).
inline const core::Dictionary* answer(const std::optional<core::Dictionary>& responseDictionary) {
    return responseDictionary ? &*responseDictionary : nullptr;
}

// "(null)" for an absent text, as the platform writes a missing object.
inline std::string orNull(const std::optional<std::string>& text) {
    return text ? *text : std::string("(null)");
}

} // namespace zvnetwork_detail
