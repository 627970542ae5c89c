#pragma once
#include "core/Date.h"

#include <optional>

// One step sample of a session. Its numbers may be absent; unlike the other samples it keeps
// the session time in seconds.
class ZVNetworkStep {
public:
    // Carried, written to no trace.
    std::optional<double> speed() const { return _speed; }
    void setSpeed(std::optional<double> v) { _speed = v; }
    // Steps per minute.
    std::optional<double> stepFrequency() const { return _stepFrequency; }
    void setStepFrequency(std::optional<double> v) { _stepFrequency = v; }
    std::optional<double> step() const { return _step; }
    void setStep(std::optional<double> v) { _step = v; }
    std::optional<core::Date> timestamp() const { return _timestamp; }
    void setTimestamp(std::optional<core::Date> v) { _timestamp = v; }
    // Seconds since the session began (may carry a fraction).
    std::optional<double> sessionDuration() const { return _sessionDuration; }
    void setSessionDuration(std::optional<double> v) { _sessionDuration = v; }
    // Metres since the session began.
    std::optional<double> sessionDistance() const { return _sessionDistance; }
    void setSessionDistance(std::optional<double> v) { _sessionDistance = v; }

private:
    std::optional<double> _speed;
    std::optional<double> _stepFrequency;
    std::optional<double> _step;
    std::optional<core::Date> _timestamp;
    std::optional<double> _sessionDuration;
    std::optional<double> _sessionDistance;
};
