/*
 * Reads loosely typed JSON values as plain C++ types by switching on the type a value actually
 * holds. Texts go through two local parsers, one for whole numbers and one for floating point,
 * which treat blanks and a sign alike; types without a case give an empty text, 0 or false. The
 * narrower readers build on the wider ones: intValue on longLongValue, floatValue and, for
 * anything but texts, boolValue on doubleValue.
 */
#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

#include "core/Format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    return text;
}

// Casting a double outside the range of int64_t is undefined, so NaN and both ends are caught
// before the cast, which drops the fraction: 2.9 gives 2 and -2.9 gives -2.
int64_t clampToInt64(double value) {
    if (std::isnan(value)) return 0;
    // As a double this literal rounds to 2^63, one above the largest int64_t, so >= is needed to
    // catch that value itself.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t leadingInteger(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    // The sign is taken off by hand, because from_chars accepts no plus sign and, for an unsigned
    // type, no minus either.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end == text.data()) return 0;
    // On overflow from_chars leaves magnitude untouched, so the error code has to be checked as
    // well as the size. The text "-9223372036854775808" also ends here and gets its exact value
    // from min().
    if (error == std::errc::result_out_of_range || magnitude > 9223372036854775807ULL) {
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    int64_t result = static_cast<int64_t>(magnitude);
    return negative ? -result : result;
}

// Parsing stops at the first character that does not fit, so "3.5 kg" reads as 3.5.
double leadingNumber(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data()) return 0;
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

} // namespace

bool NullBehaveLikeNil::has(const core::Dictionary& dictionary, const std::string& key) {
    return dictionary.find(key) != dictionary.end();
}

const core::Value& NullBehaveLikeNil::value(const core::Dictionary* dictionary, const std::string& key) {
    // Shared by all failed lookups, so the returned reference outlives the call. A reference to a
    // found value lives only as long as its entry in the dictionary.
    static const core::Value none;
    if (!dictionary) return none;
    auto it = dictionary->find(key);
    return it == dictionary->end() ? none : it->second;
}

std::string NullBehaveLikeNil::stringValue(const core::Value& value) {
    switch (value.type()) {
    case core::Value::Type::String:
        return *value.asString();
    case core::Value::Type::Bool:
        // Booleans are written as digits, which longLongValue and boolValue read back to the same
        // value.
        return *value.asBool() ? "1" : "0";
    case core::Value::Type::Integer:
        return std::to_string(*value.asInt());
    case core::Value::Type::Double:
        return core::numberText(*value.asDouble());
    default:
        return {};
    }
}

int64_t NullBehaveLikeNil::longLongValue(const core::Value& value) {
    switch (value.type()) {
    case core::Value::Type::String:
        return leadingInteger(*value.asString());
    case core::Value::Type::Bool:
        return *value.asBool() ? 1 : 0;
    case core::Value::Type::Integer:
        return *value.asInt();
    case core::Value::Type::Double:
        return clampToInt64(*value.asDouble());
    default:
        return 0;
    }
}

// Nothing is clamped at the 32-bit limits: 4294967297 reads as 1.
int32_t NullBehaveLikeNil::intValue(const core::Value& value) {
    // Like a 64-bit read narrowed the way the platform narrows: the low 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(longLongValue(value))));
}

double NullBehaveLikeNil::doubleValue(const core::Value& value) {
    switch (value.type()) {
    case core::Value::Type::String:
        return leadingNumber(*value.asString());
    case core::Value::Type::Bool:
        return *value.asBool() ? 1.0 : 0.0;
    case core::Value::Type::Integer:
        return static_cast<double>(*value.asInt());
    case core::Value::Type::Double:
        return *value.asDouble();
    default:
        return 0;
    }
}

float NullBehaveLikeNil::floatValue(const core::Value& value) {
    double number = doubleValue(value);
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Narrowing a finite double beyond the range of float is undefined, so 1e39 becomes infinity
    // here. NaN fails both comparisons and goes through the cast.
    if (number > kLargest) return std::numeric_limits<float>::infinity();
    if (number < -kLargest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

bool NullBehaveLikeNil::boolValue(const core::Value& value) {
    // Going through doubleValue keeps fractions: the number 0.5 is true, though longLongValue
    // would read it as 0.
    if (value.type() != core::Value::Type::String) return doubleValue(value) != 0;
    std::string_view text = skipBlanks(*value.asString());
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    // "000" has nothing left and is false, "007" stops at the 7 and is true. "0.5" stops at the
    // point and is false, unlike the number 0.5.
    if (text.empty()) return false;
    char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

const core::Dictionary* NullBehaveLikeNil::dictionary(const core::Value& value) {
    return value.asDictionary();
}

const core::Array* NullBehaveLikeNil::array(const core::Value& value) {
    return value.asArray();
}
