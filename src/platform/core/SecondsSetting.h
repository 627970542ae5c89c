#pragma once
#include <optional>
#include <string_view>

namespace core {

// A length of time that an environment variable sets: its value, a decimal number of seconds
// above 0 ("2", "0.5"), as a person writes it. Anything else (a sign, an exponent, spaces,
// "inf") sets none and is named in one warning of `component`:
// "ignoring NAME=\"value\": it is no number of seconds above 0 (such as 2 or 0.5); <otherwise>",
// a long value cut to its start and length. A null value (the variable is unset) sets none.
std::optional<double> secondsSetting(std::string_view component, std::string_view name, const char* value,
                                     std::string_view otherwise);

} // namespace core
