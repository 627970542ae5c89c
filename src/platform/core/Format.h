#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace core {

// printf-style texts. Besides the C conversions (d i u x X o c s f F e E g G a A p %) the
// format takes `%@` for texts and objects, and positional arguments ("%2$@ %1$d"). Numbers
// are always written with "." whatever the process locale. Arguments are typed, so a
// mismatch between a conversion and its argument never reads garbage: a number given to
// %@ prints as its text, a missing argument prints as "(null)" or 0.
//
//   format("%d %@", 3, "Days")       -> "3 Days"
//   format("%.2f", 1.8)              -> "1.80"
template <class... Args> std::string format(std::string_view fmt, const Args&... args);

// Formats a format text that comes from outside the program (a translation, a server) only
// when its placeholders fit the ones of `expectedFormat`, the program's own format for the
// same arguments: same number of arguments, each of the same kind (integer, floating, text
// or object, pointer), in any order by position. None when they differ or the outside text
// has a conversion we do not write (such as %n).
template <class... Args>
std::optional<std::string> formatChecked(std::string_view outsideFormat, std::string_view expectedFormat,
                                         const Args&... args);

// True when the two format texts take the same kinds of arguments (see formatChecked).
bool placeholdersMatch(std::string_view outsideFormat, std::string_view expectedFormat);

// Locale-independent number texts: "1.80" for (1.8, 2), never "1,80".
std::string numberText(double value, int fractionDigits);
// The shortest text that reads back as the same double ("0.1", "1e+100", "3").
std::string numberText(double value);
// Whole text must be a number in C syntax ("." decimal point, optional sign and exponent).
std::optional<double> parseNumber(std::string_view text);
std::optional<int64_t> parseInteger(std::string_view text);

// A text for %@: texts as they stand, numbers as numberText, dates as
// "2026-01-01 00:00:00 +0000", arrays and dictionaries as JSON.
std::string describe(const Value& value);

namespace format_detail {

struct Arg {
    enum class Kind { Int, UInt, Double, Text, Pointer };
    Kind kind = Kind::Int;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::string text;
    const void* p = nullptr;
};

Arg valueArg(const Value& v);

template <class T>
concept Describable = requires(const T& t) {
    { t.description() } -> std::convertible_to<std::string>;
};

// Smart or plain pointers to such objects (null prints "(null)").
template <class T>
concept DescribablePointer = requires(const T& p) {
    { p->description() } -> std::convertible_to<std::string>;
    static_cast<bool>(p);
};

template <class T> Arg makeArg(const T& v) {
    Arg a;
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = Arg::Kind::Int;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = Arg::Kind::Int;
        a.i = static_cast<int64_t>(v);
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = Arg::Kind::Int;
        a.i = v;
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = Arg::Kind::UInt;
        a.u = v;
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = Arg::Kind::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        a.kind = Arg::Kind::Text;
        a.text = std::string(std::string_view(v));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        const char* s = v;
        a.kind = Arg::Kind::Text;
        a.text = s ? s : "(null)";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        a.kind = Arg::Kind::Text;
        a.text = std::string(std::string_view(v));
    } else if constexpr (std::is_same_v<D, Value>) {
        return valueArg(v);
    } else if constexpr (std::is_same_v<D, Date>) {
        a.kind = Arg::Kind::Text;
        a.text = describe(Value(v));
    } else if constexpr (Describable<D>) {
        a.kind = Arg::Kind::Text;
        a.text = v.description();
    } else if constexpr (DescribablePointer<D>) {
        a.kind = Arg::Kind::Text;
        a.text = v ? std::string(v->description()) : "(null)";
    } else if constexpr (std::is_pointer_v<D>) {
        a.kind = Arg::Kind::Pointer;
        a.p = static_cast<const void*>(v);
    } else {
        static_assert(Describable<D>, "format: this argument type has no text form");
    }
    return a;
}

std::string formatArgs(std::string_view fmt, std::span<const Arg> args);
std::optional<std::string> formatCheckedArgs(std::string_view outsideFormat, std::string_view expectedFormat,
                                             std::span<const Arg> args);

} // namespace format_detail

template <class... Args> std::string format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format_detail::formatArgs(fmt, {});
    } else {
        const format_detail::Arg list[] = {format_detail::makeArg(args)...};
        return format_detail::formatArgs(fmt, list);
    }
}

template <class... Args>
std::optional<std::string> formatChecked(std::string_view outsideFormat, std::string_view expectedFormat,
                                         const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format_detail::formatCheckedArgs(outsideFormat, expectedFormat, {});
    } else {
        const format_detail::Arg list[] = {format_detail::makeArg(args)...};
        return format_detail::formatCheckedArgs(outsideFormat, expectedFormat, list);
    }
}

} // namespace core
