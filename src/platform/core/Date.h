#pragma once
#include <compare>

namespace core {

// A point in time, in seconds since 1970-01-01 UTC (fractions allowed). Absent dates are
// std::optional<Date>.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : _t(secondsSince1970) {}

    static Date now();  // from core::clock()
    static constexpr Date fromAbsoluteTime(double secondsSince2001) {
        return Date(secondsSince2001 + 978307200.0);
    }

    constexpr double timeIntervalSince1970() const { return _t; }
    constexpr double timeIntervalSinceReferenceDate() const { return _t - 978307200.0; }
    constexpr double timeIntervalSinceDate(Date other) const { return _t - other._t; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(_t + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double _t = 0;
};

} // namespace core
