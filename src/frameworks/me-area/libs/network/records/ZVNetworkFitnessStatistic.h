/*
 * Keeps the totals for one span, with fitnessType telling which kind of span it is. Nothing ties
 * the type to the other fields: level, month and year can all be set whatever the type is, so the
 * caller has to fill the ones that match.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessEvent.h"

#include <cstdint>

// Totals of a level, a month, a year or all time. Duration in seconds.
class ZVNetworkFitnessStatistic : public ZVNetworkFitnessEvent {
public:
    // The numbers are written out explicitly, so reordering the names does not change the stored
    // values.
    enum FitnessType : int32_t { ByLevel = 1, ByMonth = 2, ByYear = 3, Overall = 4 };

    uint32_t sportTypeId() const { return _sportTypeId; }
    void setSportTypeId(uint32_t v) { _sportTypeId = v; }
    uint32_t level() const { return _level; }
    void setLevel(uint32_t v) { _level = v; }
    uint32_t month() const { return _month; }
    void setMonth(uint32_t v) { _month = v; }
    uint32_t year() const { return _year; }
    void setYear(uint32_t v) { _year = v; }
    uint32_t repetitions() const { return _repetitions; }
    void setRepetitions(uint32_t v) { _repetitions = v; }
    uint32_t repetitionsPerDay() const { return _repetitionsPerDay; }
    void setRepetitionsPerDay(uint32_t v) { _repetitionsPerDay = v; }
    uint32_t record() const { return _record; }
    void setRecord(uint32_t v) { _record = v; }
    uint32_t duration() const { return _duration; }
    void setDuration(uint32_t v) { _duration = v; }
    // 1 by level, 2 by month, 3 by year, 4 overall.
    int32_t fitnessType() const { return _fitnessType; }
    // Takes a plain int32_t, so values outside FitnessType are accepted unchecked.
    void setFitnessType(int32_t v) { _fitnessType = v; }

private:
    uint32_t _sportTypeId = 0;
    uint32_t _level = 0;
    uint32_t _month = 0;
    uint32_t _year = 0;
    uint32_t _repetitions = 0;
    uint32_t _repetitionsPerDay = 0;
    uint32_t _record = 0;
    uint32_t _duration = 0;
    // Starts at 0, which is none of the FitnessType values and so marks a type not yet set.
    int32_t _fitnessType = 0;
};
