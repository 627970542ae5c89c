#include "core/SecondsSetting.h"

#include "core/Log.h"
#include "core/Shown.h"

#include <charconv>
#include <cmath>
#include <string>

namespace core {

namespace {

// The longest part of a bad value a log line shows.
constexpr size_t kShownValueBytes = 32;

// Digits with at most one decimal point among them, above 0: what a person writes for seconds.
std::optional<double> parseSeconds(std::string_view text) {
    size_t digits = 0;
    size_t points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

} // namespace

std::optional<double> secondsSetting(std::string_view component, std::string_view name, const char* value,
                                     std::string_view otherwise) {
    if (!value) return std::nullopt;
    const std::string_view text(value);
    std::optional<double> seconds = parseSeconds(text);
    if (!seconds) {
        // Quoted as a message shows text from outside, a long value cut to its start and length.
        logWarning(component, "ignoring %@=%@: it is no number of seconds above 0 (such as 2 or 0.5); %@",
                   std::string(name), quotedShown(text, kShownValueBytes), std::string(otherwise));
    }
    return seconds;
}

} // namespace core
