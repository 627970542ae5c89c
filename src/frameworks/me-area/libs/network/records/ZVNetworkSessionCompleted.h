/*
 * Adds the sport type, repetition count and duration of a workout to a fitness event.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessEvent.h"

#include <cstdint>

// A finished workout. Duration in seconds.
class ZVNetworkSessionCompleted : public ZVNetworkFitnessEvent {
public:
    uint32_t sportTypeId() const { return _sportTypeId; }
    void setSportTypeId(uint32_t v) { _sportTypeId = v; }
    uint32_t repetitions() const { return _repetitions; }
    void setRepetitions(uint32_t v) { _repetitions = v; }
    uint32_t duration() const { return _duration; }
    // The parameter is unsigned, so a negative difference passed in wraps: -1 becomes 4294967295.
    void setDuration(uint32_t v) { _duration = v; }

private:
    uint32_t _sportTypeId = 0;
    uint32_t _repetitions = 0;
    uint32_t _duration = 0;
};
