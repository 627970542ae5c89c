#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Decimal numbers in a locale's way: "1,234.5" in en_US, "1.234,5" in de_DE. At most three
// fraction digits unless set otherwise. Safe to share between threads; copies share their
// settings.
class NumberFormatter {
public:
    // Empty: the current locale.
    static NumberFormatter decimal(std::string localeId = {});

    NumberFormatter& setMinimumFractionDigits(int digits);
    NumberFormatter& setMaximumFractionDigits(int digits);
    NumberFormatter& setUsesGroupingSeparator(bool on);

    std::string string(double value) const;
    std::string string(int64_t value) const;
    // The whole text must be a number in the locale's way; none otherwise.
    std::optional<double> number(std::string_view text) const;

    const std::string& localeId() const;

    struct Impl;

private:
    explicit NumberFormatter(std::shared_ptr<Impl> impl)
        : _impl(std::move(impl)) {}
    std::shared_ptr<Impl> _impl;
};

} // namespace core
