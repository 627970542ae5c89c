/*
 * Derives a plan level's totals, goal and calendar spans by walking its days, and for some values
 * their sets, on each call. Nothing is stored, so results follow the current rows. Some walks stop
 * early and so depend on the days being in ascending day order.
 */
#include "app/database/TrainingsPlanEntity.h"

#include "app/database/TrainingsDayEntity.h"
#include "app/database/TrainingsSetEntity.h"
#include "store/Object.h"

#include <algorithm>

std::vector<TrainingsDayEntity> TrainingsPlanEntity::days() const {
    return wrapAll<TrainingsDayEntity>(toMany("days"));
}

size_t TrainingsPlanEntity::numberOfDays() const {
    // Asks the row for the count, without building a view for each day.
    return _object ? _object->toManyCount("days") : 0;
}

void TrainingsPlanEntity::addDay(const TrainingsDayEntity& day) {
    addToMany("days", day);
}

int TrainingsPlanEntity::totalRepetitions() const {
    int sum = 0;
    for (const auto& day : days())
        sum += day.total();
    return sum;
}

int TrainingsPlanEntity::numberOfRepetitionsUpToAndIncluding(int day) const {
    if (day == 0) return 0;
    int sum = 0;
    for (const auto& d : days()) {
        // Stopping here is right only while days ascend; a lower day stored after a higher one
        // would be missed.
        if (d.day() > day) break;
        sum += d.total();
    }
    return sum;
}

int TrainingsPlanEntity::maximumNumberOfRepetitions() const {
    int maximum = 0;
    for (const auto& day : days()) {
        for (const auto& set : day.sets())
            maximum = std::max(maximum, set.repetitions());
    }
    return maximum;
}

int TrainingsPlanEntity::goalRepetitions() const {
    auto all = days();
    if (all.empty()) return 0;
    auto sets = all.back().sets();
    // Takes the first set as it stands, even if its target is 0.
    return sets.empty() ? 0 : sets.front().repetitions();
}

int TrainingsPlanEntity::remainingDurationInDaysFromTrainingsDay(int day) const {
    int sum = 0;
    for (const auto& d : days()) {
        // No early stop, so this sum does not depend on day order.
        if (d.day() >= day) sum += d.pauseDaysAfter() + 1;
    }
    // Days with 1, 1 and 2 rest days give 2 + 2 + 3 = 7, less 1 is 6. Without matching days the
    // sum is 0, and max turns -1 into 0.
    return std::max(sum - 1, 0);
}

int TrainingsPlanEntity::numberOfDaysBetweenDayAndDay(int first, int second) const {
    int sum = 0;
    for (const auto& d : days()) {
        if (d.day() < first) continue;
        // The second day is left out: from day 1 to day 3, with 1 and 2 rest days, gives 2 + 3 =
        // 5. Equal days give 0.
        if (d.day() >= second) break;
        sum += d.pauseDaysAfter() + 1;
    }
    return sum;
}
