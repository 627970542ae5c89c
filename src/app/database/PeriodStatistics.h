#pragma once
#include "core/Date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CalendarDays;

enum class PeriodStatisticsType : int32_t {
    Level = 0,
    Month = 1,
    Year = 2,
    Overall = 3,
};

// One period of the history (a plan level, a month, a year, or everything) split into slots,
// with per slot the repetitions of training-plan workouts and of free training kept apart,
// and the period's totals. Built by the store's statistics queries, then only read. Main
// thread only.
class PeriodStatistics {
public:
    // Both slot lists start with numberOfSlots zeros; a negative count is taken as 0.
    PeriodStatistics(PeriodStatisticsType type, int32_t workoutType, core::Date fromDate, core::Date toDate,
                     int32_t numberOfSlots);
    ~PeriodStatistics();
    PeriodStatistics(const PeriodStatistics&) = delete;
    PeriodStatistics& operator=(const PeriodStatistics&) = delete;

    PeriodStatisticsType statsType() const { return _statsType; }
    int32_t workoutType() const { return _workoutType; }
    core::Date fromDate() const { return _fromDate; }
    core::Date toDate() const { return _toDate; }
    // The plan level of level statistics; 0 for the other types.
    int32_t level() const { return _level; }
    void setLevel(int32_t level) { _level = level; }
    int32_t numberOfSlots() const { return _numberOfSlots; }
    // The distinct calendar days on which exercise was added; key and value are the day's
    // numeric date as text ("20140307").
    const std::map<std::string, std::string>& dates() const { return _dates; }
    const std::vector<int32_t>& trainingsPlanExercises() const { return _trainingsPlanExercises; }
    const std::vector<int32_t>& freeTrainingExercises() const { return _freeTrainingExercises; }
    int32_t exerciseTotalCount() const { return _exerciseTotalCount; }
    // Seconds.
    double exerciseTotalDuration() const { return _exerciseTotalDuration; }
    int32_t caloriesTotal() const { return _caloriesTotal; }
    // The largest slot total (plan plus free).
    int32_t exerciseMaximum() const { return _exerciseMaximum; }
    // The best single set of any workout added.
    int32_t recordInPeriod() const { return _recordInPeriod; }

    // Adds one workout. A slot outside 0 ... numberOfSlots - 1 leaves the record unchanged
    // and answers false.
    bool addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(int32_t exercises, int32_t record,
                                                                      int32_t slot, bool freeTraining,
                                                                      core::Date date, double duration,
                                                                      int32_t calories);
    // The plan count (freeTraining false) or the free count of the slot; 0 outside the slots.
    int32_t numberOfExercisesForSlotFreeTraining(int32_t slot, bool freeTraining) const;
    int32_t exerciseDays() const { return static_cast<int32_t>(_dates.size()); }
    // exerciseTotalCount per exercise day; 0 without exercise days.
    float averageExercisesPerExerciseDay() const;
    // For logs.
    std::string description() const;

private:
    PeriodStatisticsType _statsType;
    int32_t _workoutType;
    core::Date _fromDate;
    core::Date _toDate;
    int32_t _level = 0;
    int32_t _numberOfSlots;
    std::map<std::string, std::string> _dates;
    std::vector<int32_t> _trainingsPlanExercises;
    std::vector<int32_t> _freeTrainingExercises;
    int32_t _exerciseTotalCount = 0;
    double _exerciseTotalDuration = 0;
    int32_t _caloriesTotal = 0;
    int32_t _exerciseMaximum = 0;
    int32_t _recordInPeriod = 0;
    // Made on the first add.
    std::unique_ptr<CalendarDays> _days;
    int _lastDayKey = 0;
};
