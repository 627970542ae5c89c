#pragma once
#include <memory>

namespace core {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of "absolute time".
inline constexpr double kAbsoluteTimeEpochOffset = 978307200.0;

// The one source of "now" for the whole system. Timers, delays, animations, debounces and
// sensor timestamps all read it; nothing else calls the system clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall time in seconds since 1970-01-01 UTC.
    virtual double timeIntervalSince1970() const = 0;
    // Seconds since 2001-01-01 UTC.
    double absoluteTime() const { return timeIntervalSince1970() - kAbsoluteTimeEpochOffset; }
    // True for the test clock that only moves when told to.
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double timeIntervalSince1970() const override;
};

// A clock that stands still until advanced; RunLoop::runFor() advances it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start1970 = 1767225600.0 /* 2026-01-01 UTC */);
    double timeIntervalSince1970() const override;
    bool isManual() const override { return true; }
    void set(double seconds1970);
    void advance(double seconds);

private:
    struct State;
    std::shared_ptr<State> _state;
};

// The process-wide clock (a SystemClock until replaced).
Clock& clock();
std::shared_ptr<Clock> sharedClock();
void setClock(std::shared_ptr<Clock> clock);

// Shorthands for clock().timeIntervalSince1970() and clock().absoluteTime().
double now();
double absoluteTime();

} // namespace core
