// The place of a user in the training plan, and the plan's levels and days.
#include "app/database/RizareDatabase.h"

#include "common/DateUtils.h"
#include "store/Context.h"
#include "store/Predicate.h"

#include <functional>

using store::Predicate;

// The passed day is found from the stored position, not handed in: after day 4 it is day 5 of the
// user's level. When that day is not found, only the failure mark is cleared and saved.
bool RizareDatabase::progressTrainingsDayInLevelForUser(const UserEntity& user) {
    if (!user) return false;
    UserEntity u = user;
    auto next = trainingsDayInLevel(u.lastCompletedTrainingsPlanDay() + 1, u.trainingsPlanLevel());
    // Clearing the mark lets the next failure step back again, see
    // regressTrainingsDayInLevelForUser.
    u.setLastCanceledTrainingsPlanDay(std::nullopt);
    if (next) {
        const auto now = core::Date::now();
        u.setLastCompletedTrainingsPlanDay(next.day());
        u.setTrainingsDayCanceledOrCompletedOn(now);
        // Days are numbered from 1, so the day whose number equals the plan's day count is the
        // last. For an earlier day the rest days lie in between: 2 pause days put the next
        // training 3 days from now.
        if (static_cast<size_t>(next.day()) == next.trainingsPlan().numberOfDays())
            u.setNextTraining(std::nullopt);
        else
            u.setNextTraining(DateUtils::addDaysToDate(next.pauseDaysAfter() + 1, now));
    }
    return save();
}

// With day 5 completed, a failure marks day 6 as canceled and sets the last completed day to 4, so
// day 5 has to be trained again. A second failure then finds 4 below 6 and returns true without
// saving.
bool RizareDatabase::regressTrainingsDayInLevelForUser(const UserEntity& user) {
    if (!user) return false;
    UserEntity u = user;
    const int lastCompleted = u.lastCompletedTrainingsPlanDay();
    // Only the first failure after a pass steps back.
    if (lastCompleted < u.lastCanceledTrainingsPlanDay()) return true;
    const auto now = core::Date::now();
    u.setLastCanceledTrainingsPlanDay(lastCompleted + 1);
    u.setTrainingsDayCanceledOrCompletedOn(now);
    auto previous = trainingsDayInLevel(lastCompleted - 1, u.trainingsPlanLevel());
    // Without an earlier day the user returns to the start of the level, position 0, and may train
    // at once. Otherwise the rest days of the day stepped back to apply, counted from now.
    u.setLastCompletedTrainingsPlanDay(previous ? previous.day() : 0);
    u.setNextTraining(previous ? DateUtils::addDaysToDate(previous.pauseDaysAfter() + 1, now) : now);
    return save();
}

// Repeating the call is harmless: a plan found among the completed levels answers true without a
// write. The new row is tied to both plan and user before the single save.
bool RizareDatabase::markTrainingsPlanCompleteForUser(const TrainingsPlanEntity& trainingsPlan,
                                                      const UserEntity& user) {
    if (!trainingsPlan || !user) return false;
    UserEntity u = user;
    for (const auto& level : u.completedLevels()) {
        if (level.trainingsPlan() == trainingsPlan) return true;
    }
    auto c = contextForWriting("completed level");
    if (!c) return false;
    LevelEntity level(insert(c, LevelEntity::kEntityName));
    // The insert may have failed with the context still reachable, so the write is ended with a
    // rollback.
    if (!level) return abandonWrite("completed level");
    level.setTrainingsPlan(trainingsPlan);
    u.addCompletedLevel(level);
    return save();
}

// Lets the store count the rows that link this plan and this user, without loading them. A count
// that fails reads as not completed.
bool RizareDatabase::hasTrainingsPlanBeenCompletedByUser(const TrainingsPlanEntity& trainingsPlan,
                                                         const UserEntity& user) {
    if (!trainingsPlan || !user) return false;
    auto c = context();
    if (!c) return false;
    auto request = fetchRequestForEntityPredicate(
        LevelEntity::kEntityName, Predicate::refersTo("trainingsPlan", trainingsPlan.object()) &&
                                      Predicate::refersTo("user", user.object()));
    return c->count(request).value_or(0) > 0;
}

// An unreachable store gives an empty list, the same as a user without completed levels.
std::vector<LevelEntity> RizareDatabase::completedTrainingsPlansForUser(const UserEntity& user) {
    if (!user) return {};
    std::vector<LevelEntity> out;
    for (auto& row : fetch(fetchRequestForEntityPredicate(LevelEntity::kEntityName,
                                                          Predicate::refersTo("user", user.object()))))
        out.emplace_back(std::move(row));
    return out;
}

std::vector<TrainingsPlanEntity> RizareDatabase::allTrainingsPlans(const std::string& name) {
    auto request =
        fetchRequestForEntityPredicate(TrainingsPlanEntity::kEntityName, Predicate::equal("name", name));
    // True sorts ascending, which puts level 1 first.
    request.sortDescriptors = {{"level", true}};
    std::vector<TrainingsPlanEntity> out;
    for (auto& row : fetch(request))
        out.emplace_back(std::move(row));
    return out;
}

// The level alone is the key, not the plan name, so two stored plans with the same level number
// make the result empty.
TrainingsPlanEntity RizareDatabase::trainingsPlanForLevel(int level) {
    return TrainingsPlanEntity(fetchSingleResult(
        fetchRequestForEntityPredicate(TrainingsPlanEntity::kEntityName, Predicate::equal("level", level))));
}

// The day number repeats in every level, so the query also follows the day's link to its plan and
// compares the level there.
TrainingsDayEntity RizareDatabase::trainingsDayInLevel(int day, int level) {
    return TrainingsDayEntity(fetchSingleResult(fetchRequestForEntityPredicate(
        TrainingsDayEntity::kEntityName,
        Predicate::equal("day", day) && Predicate::equal("trainingsPlan.level", level))));
}

// Zero means a readable store without plans; an empty optional means that nothing is known, so
// callers must keep the two apart.
std::optional<size_t> RizareDatabase::numberOfTrainingsPlans() {
    auto c = context();
    return c ? c->count(fetchRequestForEntityPredicate(TrainingsPlanEntity::kEntityName, std::nullopt))
             : std::nullopt;
}

namespace {

// Every attribute of `from` set on `to`, an object of the same entity in another store.
bool copyAttributes(const store::Object& from, store::Object& to) {
    // The attribute list comes from the source's entity description, and the first value that the
    // target refuses ends the copy.
    for (const auto& attribute : from.entity().attributes())
        if (!to.setValue(attribute.name, from.value(attribute.name))) return false;
    return true;
}

} // namespace

// Objects belong to their own context, so the plans are rebuilt here row by row instead of being
// linked across. Existing plans are not compared: a second call with the same source adds them
// again.
bool RizareDatabase::addTrainingsPlansFromContext(const std::shared_ptr<store::Context>& source) {
    constexpr const char* kOperation = "training plans";
    auto c = contextForWriting(kOperation);
    if (!c || !source) return false;
    // A copy of each row, and of each of its members in their order, down to the sets.
    const std::function<bool(const store::Object&, store::Object&)> copyTree = [&](const store::Object& from,
                                                                                   store::Object& to) {
        if (!copyAttributes(from, to)) return false;
        // Names the to-many link to descend into: a plan has days, a day has sets. Any other
        // entity has none, which ends the recursion at the sets.
        const char* members = from.entity().name() == TrainingsPlanEntity::kEntityName  ? "days"
                              : from.entity().name() == TrainingsDayEntity::kEntityName ? "sets"
                                                                                        : nullptr;
        if (!members) return true;
        for (const auto& member : from.toMany(members)) {
            auto copy = insert(c, member->entity().name().c_str());
            // Each member is filled with its own subtree before it is appended, and appending in
            // source order keeps the order of days and sets.
            if (!copy || !copyTree(*member, *copy) || !to.addToMany(members, copy)) return false;
        }
        return true;
    };
    for (const auto& plan : source->fetch(store::FetchRequest(TrainingsPlanEntity::kEntityName))) {
        auto copy = insert(c, TrainingsPlanEntity::kEntityName);
        // A failure at any depth comes up as false, and one rollback here discards the plans
        // copied before it as well.
        if (!copy || !copyTree(*plan, *copy)) return abandonWrite(kOperation);
    }
    return save();
}
