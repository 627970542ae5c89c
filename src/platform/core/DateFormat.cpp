/*
 * Turns dates into text and text into dates with ICU. The three factories each reduce their input
 * to a pattern, and Impl::make builds from it a strict Gregorian formatter for one locale and
 * zone. Copies of a DateFormatter share that Impl and its mutex, which string() and date() hold
 * while ICU works.
 */
#include "core/DateFormat.h"

#include "core/Calendar.h"
#include "core/Locale.h"

#include <mutex>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace core {
namespace {

icu::Locale icuLocale(const std::string& localeId) {
    std::string id = localeId.empty() ? Locale::current().identifier() : Locale(localeId).identifier();
    return icu::Locale(id.c_str());
}

icu::DateFormat::EStyle icuStyle(DateStyle s) {
    switch (s) {
    case DateStyle::None:
        return icu::DateFormat::kNone;
    case DateStyle::Short:
        return icu::DateFormat::kShort;
    case DateStyle::Medium:
        return icu::DateFormat::kMedium;
    case DateStyle::Long:
        return icu::DateFormat::kLong;
    case DateStyle::Full:
        return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators; such a style counts as None.
    return icu::DateFormat::kNone;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

struct DateFormatter::Impl {
    // ICU formatters keep state while they work: one caller at a time.
    std::mutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string pattern;

    // An empty zone is resolved here, once, so a formatter keeps the device zone it was made with.
    // A pattern ICU refuses gives way to an empty one.
    static std::shared_ptr<Impl> make(const icu::UnicodeString& pattern, const icu::Locale& locale,
                                      const std::string& timeZoneId) {
        auto impl = std::make_shared<Impl>();
        UErrorCode status = U_ZERO_ERROR;
        impl->format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            impl->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), locale, status);
        }
        std::string zone = timeZoneId.empty() ? Calendar::defaultTimeZoneId() : timeZoneId;
        // ICU calls do nothing when handed a failed status, so it is cleared before the next use.
        status = U_ZERO_ERROR;
        // Always the Gregorian calendar, whatever the locale's own calendar is.
        impl->format->adoptCalendar(new icu::GregorianCalendar(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), locale, status));
        // Strictness is kept in the calendar, so this must follow adoptCalendar(); a new calendar
        // is lenient and would roll April 31 over to May 1.
        impl->format->setLenient(false);
        icu::UnicodeString p;
        // Kept as text so that pattern() can return a reference without taking the mutex.
        impl->pattern = utf8(impl->format->toPattern(p));
        return impl;
    }
};

DateFormatter DateFormatter::withPattern(std::string_view pattern, std::string localeId,
                                         std::string timeZoneId) {
    return DateFormatter(Impl::make(icu::UnicodeString::fromUTF8(pattern), icuLocale(localeId), timeZoneId));
}

DateFormatter DateFormatter::withTemplate(std::string_view skeleton, std::string localeId,
                                          std::string timeZoneId) {
    return withPattern(patternFromTemplate(skeleton, localeId), localeId, timeZoneId);
}

// ICU's styled formatter only lends its pattern; make() builds the one that is used, with the
// Gregorian calendar and strict parsing. With both styles None the pattern stays empty, and so
// does the formatted text.
DateFormatter DateFormatter::withStyles(DateStyle dateStyle, DateStyle timeStyle, std::string localeId,
                                        std::string timeZoneId) {
    icu::Locale locale = icuLocale(localeId);
    icu::UnicodeString pattern;
    if (dateStyle != DateStyle::None || timeStyle != DateStyle::None) {
        std::unique_ptr<icu::DateFormat> styled(
            icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
        if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get())) simple->toPattern(pattern);
    }
    return DateFormatter(Impl::make(pattern, locale, timeZoneId));
}

// When ICU fails, the skeleton itself is returned and serves as the pattern.
std::string DateFormatter::patternFromTemplate(std::string_view skeleton, std::string localeId) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeId), status));
    if (U_FAILURE(status)) return std::string(skeleton);
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    return U_FAILURE(status) ? std::string(skeleton) : utf8(best);
}

std::string DateFormatter::string(Date date) const {
    std::lock_guard lock(_impl->mutex);
    icu::UnicodeString out;
    // ICU counts milliseconds where Date counts seconds: 1.5 becomes 1500.0.
    _impl->format->format(date.timeIntervalSince1970() * 1000.0, out);
    return utf8(out);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition pos(0);
    std::lock_guard lock(_impl->mutex);
    UDate t = _impl->format->parse(input, pos);
    // ICU stops quietly at the end of a match, so the position must also reach the end of the
    // input: for "MM/dd/yyyy", "01/05/2026 x" stops at 10 of 12 and gives none.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) return std::nullopt;
    return Date(t / 1000.0);
}

const std::string& DateFormatter::pattern() const {
    return _impl->pattern;
}

} // namespace core
