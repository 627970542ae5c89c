#pragma once
#include "core/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

enum class DateStyle { None, Short, Medium, Long, Full };

// Dates to text and back through ICU, in a locale and a time zone. Empty locale or time zone
// arguments mean the current locale and the device time zone. Safe to share between threads.
class DateFormatter {
public:
    // A fixed pattern ("MM/dd/yyyy", "yyyy.MM.dd HH:mm:ss"), month and weekday names in the
    // locale.
    static DateFormatter withPattern(std::string_view pattern, std::string localeId = {},
                                     std::string timeZoneId = {});
    // The locale's own pattern for the fields of a template ("EdMMM" -> "EEE, MMM d" in en_US,
    // "EEE, d. MMM" in de_DE).
    static DateFormatter withTemplate(std::string_view skeleton, std::string localeId = {},
                                      std::string timeZoneId = {});
    // The locale's date and time styles (short time "h:mm a" in en_US, medium date "Jan 5, 2026").
    static DateFormatter withStyles(DateStyle dateStyle, DateStyle timeStyle, std::string localeId = {},
                                    std::string timeZoneId = {});
    // The pattern a template gives in a locale.
    static std::string patternFromTemplate(std::string_view skeleton, std::string localeId = {});

    std::string string(Date date) const;
    // The whole text must match the pattern strictly (no rolling over of "02/30"); none
    // otherwise.
    std::optional<Date> date(std::string_view text) const;
    const std::string& pattern() const;

    struct Impl;

private:
    explicit DateFormatter(std::shared_ptr<Impl> impl)
        : _impl(std::move(impl)) {}
    std::shared_ptr<Impl> _impl;
};

} // namespace core
