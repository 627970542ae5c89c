#pragma once
// How long a request may wait. Every time limit of a request (its idle time-out, the deadline
// of an answer held whole, the lowest speed of a download) is measured in real time, on the
// system's steady clock, whatever clock the application runs on: the manual clock of the
// demonstration moves only while no worker is busy, so a request that waits on a silent server
// would hold both for ever if its limits were measured there.
#include <memory>
#include <optional>

namespace core {
class Clock;
}

namespace net {

// The environment variable that shortens every request's limits: its value, in seconds, caps
// each request's idle time-out, and with it the limits counted in time-outs (the deadline of
// an answer held whole, the stretch over which a download keeps its lowest speed).
inline constexpr char kRequestTimeoutVariable[] = "RIZARE_REQUEST_TIMEOUT";

// The cap that RIZARE_REQUEST_TIMEOUT sets for the process (none: the requests keep their own
// time-outs). The variable is read at the first call; a value that is no number of seconds
// above 0 is said once in the log and ignored. A program reads it at its start, so that a bad
// value is named whether or not it ever makes a request.
std::optional<double> requestTimeoutCap();

// The idle time-out of a request that asks for `seconds`: those seconds, or the cap that
// RIZARE_REQUEST_TIMEOUT sets when that is shorter (requestTimeoutCap()).
double requestIdleTimeout(double seconds);

// The cap that a value of RIZARE_REQUEST_TIMEOUT sets (null: the variable is unset): a decimal
// number of seconds above 0 ("2", "0.5"). Anything else (a sign, an exponent, spaces, "inf")
// sets none and is named in one log line.
std::optional<double> readRequestTimeout(const char* value);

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
