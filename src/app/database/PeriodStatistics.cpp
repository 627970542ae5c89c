/*
 * Accumulates workouts into per-slot counts and period totals. An accepted add updates the plan or
 * free count, the sums, the slot maximum, the record and the exercise days together, so reading
 * them needs no recalculation; only the average is worked out on request. The integer sums stop at
 * their limits, while the duration is a plain double sum.
 */
#include "app/database/PeriodStatistics.h"

#include "app/database/CalendarDays.h"
#include "core/Format.h"

#include <algorithm>
#include <cstdint>

namespace {

std::string listText(const std::vector<int32_t>& values) {
    std::string text = "(";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + ")";
}

// Sums of values that may come from the web service: they stop at the limits of the type
// instead of wrapping.
int32_t plus(int32_t a, int32_t b) {
    int32_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two numbers overflow only when their signs agree, so the sign of b alone tells which limit
    // was passed.
    return b > 0 ? INT32_MAX : INT32_MIN;
}

} // namespace

// The lists are sized from _numberOfSlots, already clamped to 0 or more, so that member must stay
// declared before them.
PeriodStatistics::PeriodStatistics(PeriodStatisticsType type, int32_t workoutType, core::Date fromDate,
                                   core::Date toDate, int32_t numberOfSlots)
    : _statsType(type)
    , _workoutType(workoutType)
    , _fromDate(fromDate)
    , _toDate(toDate)
    , _numberOfSlots(std::max(numberOfSlots, 0))
    , _trainingsPlanExercises(static_cast<size_t>(_numberOfSlots), 0)
    , _freeTrainingExercises(static_cast<size_t>(_numberOfSlots), 0) {}

// Defined here because destroying the unique_ptr needs the complete CalendarDays, which the header
// only forward-declares.
PeriodStatistics::~PeriodStatistics() = default;

bool PeriodStatistics::addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
    int32_t exercises, int32_t record, int32_t slot, bool freeTraining, core::Date date, double duration,
    int32_t calories) {
    if (slot < 0 || slot >= _numberOfSlots) return false;
    const auto i = static_cast<size_t>(slot);
    auto& count = (freeTraining ? _freeTrainingExercises : _trainingsPlanExercises)[i];
    count = plus(count, exercises);
    _exerciseTotalCount = plus(_exerciseTotalCount, exercises);
    _caloriesTotal = plus(_caloriesTotal, calories);
    _recordInPeriod = std::max(_recordInPeriod, record);
    _exerciseTotalDuration += duration;
    // Counts only grow the maximum through the slot just changed: 30 plan and 20 free repetitions
    // there give 50.
    _exerciseMaximum =
        std::max(_exerciseMaximum, plus(_trainingsPlanExercises[i], _freeTrainingExercises[i]));
    if (!_days) _days = std::make_unique<CalendarDays>();
    const int key = _days->dayOf(date).numeric();
    // Successive workouts of one day skip building the text; a day that returns later is caught by
    // try_emplace, which keeps the existing entry.
    if (key != _lastDayKey) {
        std::string text = std::to_string(key);
        _dates.try_emplace(text, text);
        _lastDayKey = key;
    }
    return true;
}

int32_t PeriodStatistics::numberOfExercisesForSlotFreeTraining(int32_t slot, bool freeTraining) const {
    if (slot < 0 || slot >= _numberOfSlots) return 0;
    return (freeTraining ? _freeTrainingExercises : _trainingsPlanExercises)[static_cast<size_t>(slot)];
}

// Days without exercise do not count: 120 repetitions on 3 distinct days give 40.
float PeriodStatistics::averageExercisesPerExerciseDay() const {
    const int32_t days = exerciseDays();
    return days == 0 ? 0.0f : static_cast<float>(_exerciseTotalCount) / static_cast<float>(days);
}

std::string PeriodStatistics::description() const {
    return core::format("%@ %@ - %@\nfree training: %@\ntraining plan: %@", "PeriodStatistics", _fromDate,
                        _toDate, listText(_freeTrainingExercises), listText(_trainingsPlanExercises));
}
