#pragma once
// How long a request may wait. Every time limit of a request (its idle time-out, the deadline
// of an answer held whole, the lowest speed of a download) is measured in real time, on the
// system's steady clock, whatever clock the application runs on: the manual clock of the
// demonstration moves only while no worker is busy, so a request that waits on a silent server
// would hold both for ever if its limits were measured there.
#include <memory>

namespace core {
class Clock;
}

namespace net {

// The clock the limits are read on: the system's steady clock, unless a test has set its
// manual clock with setRequestLimitClock(). A transfer takes it once, at its start.
class RequestLimitClock {
public:
    static RequestLimitClock current();
    // Seconds, from an arbitrary start.
    double now() const;
    // True when a test moves this clock by hand (the transfer then looks at it often).
    bool isManual() const;

private:
    std::shared_ptr<core::Clock> _clock; // none: the steady clock
};

// Tests: the limits of the transfers that start from now on are measured on `clock` (the test's
// manual clock, so that the test alone decides when a request has waited too long); null
// restores the system's steady clock. Never the application's clock by itself.
void setRequestLimitClock(std::shared_ptr<core::Clock> clock);

} // namespace net
