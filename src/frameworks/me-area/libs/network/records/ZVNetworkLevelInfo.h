/*
 * Carries a user's place in the training plan together with repetition counts, as an event that
 * can be handled through its common base. All numbers are unsigned and start at 0, so an unset
 * field cannot be told from a real zero.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessEvent.h"

#include <cstdint>

// Progress in the training plan. Duration in seconds.
class ZVNetworkLevelInfo : public ZVNetworkFitnessEvent {
public:
    // Not checked against trainingsDaysTotal, so a caller computing a share must guard against a
    // total of 0.
    uint32_t trainingsDay() const { return _trainingsDay; }
    void setTrainingsDay(uint32_t v) { _trainingsDay = v; }
    uint32_t trainingsDaysTotal() const { return _trainingsDaysTotal; }
    void setTrainingsDaysTotal(uint32_t v) { _trainingsDaysTotal = v; }
    uint32_t level() const { return _level; }
    void setLevel(uint32_t v) { _level = v; }
    uint32_t sportTypeId() const { return _sportTypeId; }
    void setSportTypeId(uint32_t v) { _sportTypeId = v; }
    uint32_t goal() const { return _goal; }
    void setGoal(uint32_t v) { _goal = v; }
    uint32_t repetitions() const { return _repetitions; }
    void setRepetitions(uint32_t v) { _repetitions = v; }
    // Stored as given, not computed from goal and repetitions. A caller that subtracts them must
    // avoid going below zero, since unsigned 5 - 8 wraps to 4294967293.
    uint32_t repetitionsToGo() const { return _repetitionsToGo; }
    void setRepetitionsToGo(uint32_t v) { _repetitionsToGo = v; }
    uint32_t duration() const { return _duration; }
    void setDuration(uint32_t v) { _duration = v; }
    uint32_t record() const { return _record; }
    void setRecord(uint32_t v) { _record = v; }

private:
    uint32_t _trainingsDay = 0;
    uint32_t _trainingsDaysTotal = 0;
    uint32_t _level = 0;
    uint32_t _sportTypeId = 0;
    uint32_t _goal = 0;
    uint32_t _repetitions = 0;
    uint32_t _repetitionsToGo = 0;
    uint32_t _duration = 0;
    uint32_t _record = 0;
};
