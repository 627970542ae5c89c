// The statistics of the history: per plan level, month, year and overall.
#include "app/database/RizareDatabase.h"

#include "app/database/CalendarDays.h"
#include "common/DateUtils.h"
#include "store/Context.h"
#include "store/Object.h"

#include <unordered_map>

namespace {

// What the statistics need of one stored workout, read once per query.
struct WorkoutFacts {
    core::Date startDate;
    // The calendar day sits beside the date so that grouping by month or year is plain integer
    // arithmetic on its year, month and day.
    CalendarDays::Day day;
    int totalRepetitions = 0;
    int record = 0;
    // Stays true for a workout without a plan day. Its planDay and planLevel then stay 0, which
    // matches no level, as levels are counted from 1.
    bool freeTraining = true;
    double duration = 0;
    int calories = 0;
    int planDay = 0;
    int planLevel = 0;
};

using Records = std::vector<std::shared_ptr<PeriodStatistics>>;

// Looks at calendar months only, not at days, and is negative when the second month lies before
// the first. From June 2010 to February 2011 it gives 1 * 12 + (2 - 6) = 8.
int monthsFrom(int fromYear, int fromMonth, int year, int month) {
    return (year - fromYear) * 12 + (month - fromMonth);
}

// The slot is zero-based, so callers subtract 1 from a day or month number. The free training flag
// is a parameter of its own because the level statistics pass false whatever the facts hold.
void addWorkout(PeriodStatistics& record, const WorkoutFacts& w, int slot, bool freeTraining) {
    record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
        w.totalRepetitions, w.record, slot, freeTraining, w.startDate, w.duration, w.calories);
}

// What the statistics need of the workouts (oldest first), reading each plan day once.
std::vector<WorkoutFacts> readWorkouts(const std::vector<RizareWorkoutEntity>& workouts) {
    std::vector<WorkoutFacts> facts;
    facts.reserve(workouts.size());
    CalendarDays days;
    struct PlanDay {
        int day = 0;
        int level = 0;
    };
    // The key is the bare address of the day object. It identifies a day only while that object
    // lives, since a freed address could be reused by another day and then find the wrong entry.
    std::unordered_map<const store::Object*, PlanDay> planDays;
    std::vector<std::shared_ptr<store::Object>> keepAlive; // so that each day object stays the same
    for (const auto& workout : workouts) {
        WorkoutFacts w;
        // A workout without a start date gets a default date, so it still takes part and is placed
        // by that date.
        w.startDate = workout.startDate().value_or(core::Date());
        w.day = days.dayOf(w.startDate);
        w.totalRepetitions = workout.totalRepetitions();
        // Reading the sets of every workout would cost most of the time; a workout stored
        // without its best set still gets it from its sets.
        auto best = workout.storedMaximumActualRepetitions();
        // The test is for presence, not for value: a stored best of 0 is used as it is and does
        // not cause the sets to be read.
        w.record = best ? *best : workout.maximumActualRepetitions();
        w.duration = workout.totalDurationIncludingPause();
        w.calories = workout.calories();
        if (auto day = workout.trainingsDay()) {
            w.freeTraining = false;
            // Inserts an empty entry only when the day is new. The flag then tells whether the day
            // and its plan level still have to be read from the store.
            auto [it, added] = planDays.try_emplace(day.object().get());
            if (added) {
                it->second = PlanDay{day.day(), day.trainingsPlan().level()};
                keepAlive.push_back(day.object());
            }
            w.planDay = it->second.day;
            w.planLevel = it->second.level;
        }
        facts.push_back(w);
    }
    return facts;
}

} // namespace

// Gives one record per plan level from 1 up to the user's level, with one slot per day of the
// plan. A single query serves all levels, and each pass over the facts picks out its own.
Records RizareDatabase::levelStatsForUser(const UserEntity& user) {
    if (!user) return {};
    // Level 0 asks workoutsOfUser for the workouts of every plan level, which leaves out free
    // training. They come sorted by start date, so the first and last facts below are the ends of
    // the whole period.
    const auto facts = readWorkouts(workoutsOfUser(user, 0));
    const auto now = core::Date::now();
    const core::Date first = facts.empty() ? now : facts.front().startDate;
    const core::Date last = facts.empty() ? now : facts.back().startDate;
    const int userLevel = user.trainingsPlanLevel();
    if (userLevel < 1) return {};
    const int lastCompleted = user.lastCompletedTrainingsPlanDay();

    Records records;
    for (int level = 1; level <= userLevel; ++level) {
        auto plan = trainingsPlanForLevel(level);
        // The first level without a plan ends the list, so the records run from level 1 without
        // gaps.
        if (!plan) break;
        const int numberOfDays = static_cast<int>(plan.numberOfDays());
        auto record = std::make_shared<PeriodStatistics>(
            PeriodStatisticsType::Level, kRizareDefaultWorkoutType, first, last, numberOfDays);
        record->setLevel(level);
        for (const auto& w : facts) {
            if (w.planLevel != level) continue;
            // In the current level, a day failed (or stepped back over) and not passed again
            // does not count yet.
            if (level == userLevel && w.planDay > lastCompleted) continue;
            addWorkout(*record, w, w.planDay - 1, false);
        }
        if (_returnDummyData) {
            for (int j = 1; j <= numberOfDays; ++j) {
                // Each draw has a statement of its own because C++ does not fix the order in which
                // call arguments are evaluated. Drawing inside the call could hand the values out
                // differently from one compiler to another.
                const int r1 = draw(), r2 = draw(), r3 = draw();
                record->addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(r1 % 50, r2 % 50, j - 1,
                                                                                     false, now, r3 % 120, 0);
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Gives one record per calendar month from the first workout to the last, including months without
// any workout. Each record has one slot per day of its month. Without workouts there is just the
// current month.
Records RizareDatabase::monthlyStatsForUser(const UserEntity& user) {
    if (!user) return {};
    const auto facts = readWorkouts(workoutsOfUser(user, std::nullopt));
    CalendarDays days;
    const auto today = days.dayOf(core::Date::now());
    CalendarDays::Day first = today, last = today;
    if (_returnDummyData) {
        // Sample data starts at a fixed month, while the end stays today. Stored workouts are
        // still added if they fall inside that range.
        first = {2010, 6, 1};
    } else if (!facts.empty()) {
        first = facts.front().day;
        last = facts.back().day;
    }

    Records records;
    // Both end months are included: from November to the next February the distance goes 3, 2, 1,
    // 0 and four records are made.
    for (int year = first.year, month = first.month; monthsFrom(year, month, last.year, last.month) >= 0;) {
        const core::Date start = DateUtils::dateWithYearMonthDay(year, month, 1);
        const int numberOfDays = DateUtils::numberOfDaysInMonth(start);
        // The end is the last day of the month itself, hence one day less than its length: 1 June
        // plus 29 days is 30 June.
        records.push_back(std::make_shared<PeriodStatistics>(
            PeriodStatisticsType::Month, kRizareDefaultWorkoutType, start,
            DateUtils::addDaysToDate(numberOfDays - 1, start).value_or(start), numberOfDays));
        // The month is raised on every pass, and passing December resets it to 1 and moves the
        // year on. The comma keeps both assignments under the same condition.
        if (++month > 12) month = 1, ++year;
    }
    for (const auto& w : facts) {
        // The records have no gaps, so the distance in months from the first one is also the
        // position in the vector.
        const int index = monthsFrom(first.year, first.month, w.day.year, w.day.month);
        // Needed because the range of the sample data does not come from the workouts: one from
        // before June 2010 gives a negative index.
        if (index < 0 || index >= static_cast<int>(records.size())) continue;
        addWorkout(*records[static_cast<size_t>(index)], w, w.day.day - 1, w.freeTraining);
    }

    if (_returnDummyData) {
        // The samples grow from a small share in the first month to full size in this one.
        const int months = DateUtils::numberOfMonthsBetweenStartAndEnd(
            DateUtils::dateWithYearMonthDay(2010, 6, 1), DateUtils::firstOfMonth(core::Date::now()));
        int c = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            ++c;
            auto& record = *records[i];
            // Turns the position back into a year and month. Starting in June 2010, position 8
            // gives 5 + 8 = 13, so one year is added and the remainder 1 plus 1 is February 2011.
            const int year = first.year + static_cast<int>((first.month - 1 + i) / 12);
            const int month = static_cast<int>((first.month - 1 + i) % 12) + 1;
            for (int d = 1; d <= record.numberOfSlots(); ++d) {
                const int r1 = draw(), r2 = draw(), r3 = draw();
                // The counter starts at 1 and the divisor is one more than the months between the
                // ends. With 9 months between, the first month gets a share of 0.1 and the tenth
                // 1.0.
                const float x = static_cast<float>(c) / static_cast<float>(months + 1);
                const core::Date date = DateUtils::dateWithYearMonthDay(year, month, d);
                const int r4 = draw();
                record.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
                    static_cast<int>(x * static_cast<float>(r1 % 100)),
                    static_cast<int>(x * static_cast<float>(r2 % 100)), d - 1, r3 % 2 == 0, date, r4 % 30, 0);
            }
        }
    }
    return records;
}

// Gives one record per calendar year with twelve slots, one per month. Years without workouts
// between the first and the last get an empty record, which keeps the index below equal to the
// distance in years.
Records RizareDatabase::yearlyStatsForUser(const UserEntity& user) {
    if (!user) return {};
    const auto facts = readWorkouts(workoutsOfUser(user, std::nullopt));
    CalendarDays days;
    const auto today = days.dayOf(core::Date::now());
    int firstYear = today.year, lastYear = today.year;
    if (_returnDummyData) {
        firstYear = 2010;
    } else if (!facts.empty()) {
        firstYear = facts.front().day.year;
        lastYear = facts.back().day.year;
    }

    Records records;
    for (int year = firstYear; year <= lastYear; ++year) {
        // Each record spans the whole year, even when the first or last workout falls in the
        // middle of it.
        records.push_back(std::make_shared<PeriodStatistics>(
            PeriodStatisticsType::Year, kRizareDefaultWorkoutType,
            DateUtils::dateWithYearMonthDay(year, 1, 1), DateUtils::dateWithYearMonthDay(year, 12, 31), 12));
    }
    for (const auto& w : facts) {
        const int index = w.day.year - firstYear;
        if (index < 0 || index >= static_cast<int>(records.size())) continue;
        addWorkout(*records[static_cast<size_t>(index)], w, w.day.month - 1, w.freeTraining);
    }

    if (_returnDummyData) {
        // Counted from January of the first year, as the counter below is, so that the share
        // reaches 1 in the current month.
        const int months = DateUtils::numberOfMonthsBetweenStartAndEnd(
            DateUtils::dateWithYearMonthDay(firstYear, 1, 1), core::Date::now());
        int c = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const int year = firstYear + static_cast<int>(i);
            // The current year gets samples only up to this month; earlier years get all twelve.
            const int lastMonth = year == today.year ? today.month : 12;
            for (int month = 1; month <= lastMonth; ++month) {
                ++c;
                const int numberOfDays =
                    DateUtils::numberOfDaysInMonth(DateUtils::dateWithYearMonthDay(year, month, 1));
                for (int d = 1; d <= numberOfDays; ++d) {
                    const int r1 = draw(), r2 = draw(), r3 = draw();
                    const float x = static_cast<float>(c) / static_cast<float>(months + 1);
                    const core::Date date = DateUtils::dateWithYearMonthDay(year, month, d);
                    const int r4 = draw();
                    // All days of a month go to the same slot, so one slot receives as many
                    // samples as the month has days.
                    records[i]->addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
                        static_cast<int>(x * static_cast<float>(r1 % 100)),
                        static_cast<int>(x * static_cast<float>(r2 % 100)), month - 1, r3 % 2 == 0, date,
                        r4 % 30, 0);
                }
            }
        }
    }
    return records;
}

// Puts the whole history into a single record with one slot per month. An empty user gives an
// empty list, but a user without workouts still gets one record.
Records RizareDatabase::overallStatsForUser(const UserEntity& user) {
    if (!user) return {};
    const auto facts = readWorkouts(workoutsOfUser(user, std::nullopt));
    const auto now = core::Date::now();
    // Must come before the first and last facts are read below, as front and back of an empty
    // vector are undefined.
    if (facts.empty() && !_returnDummyData) {
        const auto month = DateUtils::firstOfMonth(now);
        return {std::make_shared<PeriodStatistics>(PeriodStatisticsType::Overall, kRizareDefaultWorkoutType,
                                                   month, month, 1)};
    }
    core::Date from, to;
    if (_returnDummyData) {
        from = DateUtils::dateWithYearMonthDay(2010, 5, 1);
        to = now;
    } else {
        from = DateUtils::firstOfMonth(facts.front().startDate);
        to = DateUtils::firstOfMonth(facts.back().startDate);
    }
    // Both end months have a slot, hence the 1: January to March is two months apart but takes
    // three slots.
    int slots = DateUtils::numberOfMonthsBetweenStartAndEnd(from, to) + 1;
    // The record has at least twelve slots, and a shorter history is extended backwards. With
    // workouts from January to March 2024, the start moves to April 2023 and the last slot stays
    // March.
    if (slots <= 11) {
        from = DateUtils::addMonthsToDate(-11, to).value_or(from);
        slots = 12;
    }
    auto record = std::make_shared<PeriodStatistics>(PeriodStatisticsType::Overall, kRizareDefaultWorkoutType,
                                                     from, to, slots);
    // `from` is always the first of a month, so the whole months from it to a workout are
    // the difference of their calendar months.
    CalendarDays days;
    const auto start = days.dayOf(from);
    // The slot is counted from the start after it may have been moved. With a start in April 2023,
    // a workout of January 2024 goes to slot 12 + (1 - 4) = 9.
    for (const auto& w : facts)
        addWorkout(*record, w, monthsFrom(start.year, start.month, w.day.year, w.day.month), w.freeTraining);

    if (_returnDummyData) {
        for (int i = 0; i < slots; ++i) {
            const int r1 = draw(), r2 = draw(), r3 = draw();
            const core::Date date = DateUtils::addMonthsToDate(i, from).value_or(from);
            const int r4 = draw();
            record->addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
                r1 % 100, r2 % 100, i, r3 % 2 == 0, date, r4 % 30, 0);
        }
    }
    return {record};
}
