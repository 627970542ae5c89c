/*
 * Reads and compares dynamic values held in one variant. type() is the index of the alternative
 * held, so the Type enum and the variant must keep the same order: the std::get calls under each
 * case rely on it. Arrays and dictionaries sit behind shared pointers, so copies of a Value share
 * them, and the readers hand out const pointers into them.
 */
#include "core/Value.h"

#include <cmath>

namespace core {

namespace {

// One lasting null, so that operator[] can return a reference on a miss and lookups can be chained
// without checks.
const Value& nullValue() {
    static const Value v;
    return v;
}

} // namespace

std::optional<bool> Value::asBool() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_v);
    case Type::Integer:
        return std::get<int64_t>(_v) != 0;
    case Type::Double: {
        double d = std::get<double>(_v);
        // NaN is neither zero nor a number to call true, so it reads as absent.
        if (std::isnan(d)) return std::nullopt;
        return d != 0.0;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> Value::asInt() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_v) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(_v);
    case Type::Double: {
        // Truncates toward zero; a value that no 64-bit integer holds reads as absent
        // (converting it would be undefined behaviour).
        double d = std::trunc(std::get<double>(_v));
        // Written as a negated range so that NaN, which fails every comparison, is turned away
        // too. The upper bound is 2^63 itself and excluded: a double holds it exactly, but int64_t
        // ends one below.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::asDouble() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(_v) ? 1.0 : 0.0;
    case Type::Integer:
        return static_cast<double>(std::get<int64_t>(_v));
    case Type::Double:
        return std::get<double>(_v);
    default:
        return std::nullopt;
    }
}

const std::string* Value::asString() const {
    return std::get_if<std::string>(&_v);
}

std::optional<Date> Value::asDate() const {
    if (auto* d = std::get_if<Date>(&_v)) return *d;
    return std::nullopt;
}

const Array* Value::asArray() const {
    auto* a = std::get_if<std::shared_ptr<Array>>(&_v);
    return a ? a->get() : nullptr;
}

// The pointer is borrowed: it stays valid only while this Value or a copy still holds the
// dictionary.
const Dictionary* Value::asDictionary() const {
    auto* d = std::get_if<std::shared_ptr<Dictionary>>(&_v);
    return d ? d->get() : nullptr;
}

const Value& Value::operator[](const std::string& key) const {
    if (auto* d = asDictionary()) {
        auto it = d->find(key);
        if (it != d->end()) return it->second;
    }
    return nullValue();
}

const Value& Value::operator[](size_t index) const {
    if (auto* a = asArray(); a && index < a->size()) return (*a)[index];
    return nullValue();
}

size_t Value::size() const {
    if (auto* a = asArray()) return a->size();
    if (auto* d = asDictionary()) return d->size();
    return 0;
}

bool Value::operator==(const Value& other) const {
    Type a = type(), b = other.type();
    // Integer 1 equals double 1.0, but true does not equal 1: Bool is left out here and fails the
    // type check below. Two integers compare directly, without rounding through double.
    if ((a == Type::Integer || a == Type::Double) && (b == Type::Integer || b == Type::Double)) {
        if (a == Type::Integer && b == Type::Integer)
            return std::get<int64_t>(_v) == std::get<int64_t>(other._v);
        return *asDouble() == *other.asDouble();
    }
    if (a != b) return false;
    switch (a) {
    case Type::Null:
        return true;
    case Type::Bool:
        return std::get<bool>(_v) == std::get<bool>(other._v);
    case Type::String:
        return std::get<std::string>(_v) == std::get<std::string>(other._v);
    case Type::Date:
        return std::get<Date>(_v) == std::get<Date>(other._v);
    case Type::Object:
        return std::get<ObjectBox>(_v).identity == std::get<ObjectBox>(other._v).identity;
    case Type::Array:
        return *asArray() == *other.asArray();
    case Type::Dictionary:
        return *asDictionary() == *other.asDictionary();
    default:
        return false;
    }
}

} // namespace core
