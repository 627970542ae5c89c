/*
 * Adds the sport type, record figure and duration to a fitness event.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessEvent.h"

#include <cstdint>

// A new personal record. Duration in seconds.
class ZVNetworkRecordSet : public ZVNetworkFitnessEvent {
public:
    uint32_t sportTypeId() const { return _sportTypeId; }
    void setSportTypeId(uint32_t v) { _sportTypeId = v; }
    uint32_t record() const { return _record; }
    void setRecord(uint32_t v) { _record = v; }
    uint32_t duration() const { return _duration; }
    void setDuration(uint32_t v) { _duration = v; }

private:
    uint32_t _sportTypeId = 0;
    uint32_t _record = 0;
    // Unlike ZVNetworkSession, which counts durations in milliseconds: 90000 there is 90 here.
    uint32_t _duration = 0;
};
