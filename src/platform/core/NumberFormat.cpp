/*
 * Formats and parses decimal numbers the way a locale writes them, through one ICU number format
 * per formatter. The factory builds that format, and the setters, both conversions to text and the
 * parser then reach it through the shared Impl. After construction each use of the format holds
 * the Impl's mutex, while conversion to and from UTF-8 happens outside it.
 */
#include "core/NumberFormat.h"

#include "core/Locale.h"

#include <mutex>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

namespace core {

struct NumberFormatter::Impl {
    std::mutex mutex; // ICU number formats are not safe for concurrent use
    std::string localeId;
    std::unique_ptr<icu::NumberFormat> format;
};

NumberFormatter NumberFormatter::decimal(std::string localeId) {
    auto impl = std::make_shared<Impl>();
    impl->localeId = localeId.empty() ? Locale::current().identifier() : Locale(localeId).identifier();
    UErrorCode status = U_ZERO_ERROR;
    impl->format.reset(icu::NumberFormat::createInstance(icu::Locale(impl->localeId.c_str()), status));
    // ICU calls do nothing when handed a failed status, so it is cleared before the root locale is
    // tried instead.
    if (U_FAILURE(status) || !impl->format) {
        status = U_ZERO_ERROR;
        impl->format.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), status));
    }
    impl->format->setMaximumFractionDigits(3);
    return NumberFormatter(std::move(impl));
}

NumberFormatter& NumberFormatter::setMinimumFractionDigits(int digits) {
    std::lock_guard lock(_impl->mutex);
    _impl->format->setMinimumFractionDigits(digits);
    return *this;
}

NumberFormatter& NumberFormatter::setMaximumFractionDigits(int digits) {
    std::lock_guard lock(_impl->mutex);
    _impl->format->setMaximumFractionDigits(digits);
    return *this;
}

NumberFormatter& NumberFormatter::setUsesGroupingSeparator(bool on) {
    std::lock_guard lock(_impl->mutex);
    _impl->format->setGroupingUsed(on);
    return *this;
}

std::string NumberFormatter::string(double value) const {
    icu::UnicodeString out;
    {
        std::lock_guard lock(_impl->mutex);
        _impl->format->format(value, out);
    }
    std::string s;
    out.toUTF8String(s);
    return s;
}

std::string NumberFormatter::string(int64_t value) const {
    icu::UnicodeString out;
    {
        std::lock_guard lock(_impl->mutex);
        // Formatting as an integer keeps digits that a double would round: 9007199254740993 stays
        // exact instead of ending in 2.
        _impl->format->format(static_cast<int64_t>(value), out);
    }
    std::string s;
    out.toUTF8String(s);
    return s;
}

std::optional<double> NumberFormatter::number(std::string_view text) const {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::Formattable result;
    icu::ParsePosition pos(0);
    {
        std::lock_guard lock(_impl->mutex);
        _impl->format->parse(input, result, pos);
    }
    // parse() is content with a leading number, so it must have stopped at the very end: "12abc"
    // stops at 2 of 5 and is refused, and empty text stops at 0.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() == 0 || pos.getIndex() != input.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double d = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return d;
}

const std::string& NumberFormatter::localeId() const {
    return _impl->localeId;
}

} // namespace core
