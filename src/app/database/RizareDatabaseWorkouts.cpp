// Stored workouts: logging, downloads, lists and the personal record.
#include "app/database/RizareDatabase.h"

#include "common/DateUtils.h"
#include "core/Log.h"
#include "store/Context.h"
#include "store/Predicate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

using store::Predicate;

// Seconds with the fraction dropped, within what the store keeps (downloaded values come
// from outside).
int wholeSeconds(double seconds) {
    // A value that is not a number would pass through the clamp unchanged, and converting it to
    // int is undefined. Infinite values give 0 too, not the limit. Otherwise 90.9 becomes 90 and
    // 5000000000 becomes 2147483647.
    if (!std::isfinite(seconds)) return 0;
    return static_cast<int>(std::clamp(seconds, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Stores a finished workout and its sets in one save. The plan day may be empty, which makes it
// free training; a missing workout or user is refused.
bool RizareDatabase::logWorkoutForUserAndTrainingsDay(const std::shared_ptr<const LoggableWorkout>& workout,
                                                      const UserEntity& user,
                                                      const TrainingsDayEntity& trainingsDay) {
    if (!workout || !user) return false;
    auto c = contextForWriting("workout");
    if (!c) return false;
    // Read before the insert so that the new row does not take part in the maximum. The first
    // workout in a store gets session id 1, and the numbering runs across all users.
    const int lastLocalSessionId = static_cast<int>(
        maxValueOfOfTypeForEntityNameFilter("localSessionId", store::AttributeType::Integer32,
                                            RizareWorkoutEntity::kEntityName, std::nullopt)
            .value_or(0));

    RizareWorkoutEntity entity(insert(c, RizareWorkoutEntity::kEntityName));
    if (!entity) return abandonWrite("workout");
    entity.setUserId(user.userId());
    entity.setLocalSessionId(lastLocalSessionId + 1);
    entity.setWorkoutType(workout->type());
    entity.setStartDate(workout->startDate());
    // Derived from the start date, so the two have to be set together.
    entity.setStartDateYearMonth(DateUtils::monthYearNumeric(workout->startDate()));
    entity.setTotalRepetitions(workout->totalRepetitions());
    entity.setDuration(wholeSeconds(workout->totalDuration()));
    entity.setPause(wholeSeconds(workout->totalPause()));
    entity.setFailed(workout->failed());
    if (trainingsDay) entity.setTrainingsDay(trainingsDay);
    entity.setCalories(workout->totalWorkoutAndPauseCaloriesForWeight(user.weightInKg()));

    int best = 0;
    for (const auto& set : workout->loggableSets()) {
        if (!set) continue;
        // Failed sets count here too, unlike in personalRecordForUser.
        best = std::max(best, set->actualRepetitions());
        RizareSetEntity row(insert(c, RizareSetEntity::kEntityName));
        // A workout without all its sets is not stored at all.
        if (!row) return abandonWrite("workout");
        entity.addSet(row);
        row.setRepetitions(set->repetitions());
        row.setActualRepetitions(set->actualRepetitions());
        row.setPauseSeconds(set->pauseSeconds());
        row.setActualPauseSeconds(set->actualPauseSeconds());
        row.setDuration(wholeSeconds(set->duration()));
        row.setFailed(set->failed());
    }
    // Stored with the workout so that the statistics can read it without loading the sets.
    entity.setStoredMaximumActualRepetitions(best);
    return save();
}

// Brings one session from the service into the store. True also means there was nothing to do, as
// for a session already stored or of another type; false means it could not be stored or removed.
// The checks run from deletion to known id to copy, and only what passes them all is inserted.
bool RizareDatabase::saveSessionForUser(const DownloadedSession& session, const UserEntity& user) {
    // In the store, 0 marks a workout that has not been uploaded, so a session with that id could
    // not be told from a local one.
    if (session.globalSessionId == 0) return true;
    const auto globalSessionId = static_cast<int64_t>(session.globalSessionId);

    // Handled before the workout type is looked at, so a deletion applies to a stored workout of
    // any type.
    if (session.deletedOnServerAt != 0) {
        auto stored = workoutWithGlobalSessionId(globalSessionId);
        // A workout that is not here needs no deletion, so repeating the same download does no
        // harm.
        if (!stored) return true;
        auto c = contextForWriting("deletion of a workout");
        if (!c) return false;
        core::Error error;
        if (!c->deleteObject(stored.object(), &error)) {
            core::logError("", "%@", error.description());
            return abandonWrite("deletion of a workout");
        }
        return save();
    }
    if (session.workoutType != kRizareDefaultWorkoutType) return true;
    // A session stored before is kept as it is, whatever changed on the service.
    if (workoutWithGlobalSessionId(globalSessionId)) return true;
    if (!user) return false;
    // An upload whose answer was lost (or that was sent again) left the service a copy of a
    // workout stored here: the workout is kept once. One not yet uploaded is now on the
    // service under this id; one with an id keeps it, and this copy is not stored.
    if (RizareWorkoutEntity original = storedWorkoutCopiedBySession(session, user)) {
        if (original.globalSessionId() != 0) return true;
        // The write has to be open before the fields of the found workout are changed.
        if (!contextForWriting("recognised upload")) return false;
        // From now on the id check above finds this workout on the next download, and
        // localWorkoutsForUser no longer lists it.
        original.setGlobalSessionId(globalSessionId);
        original.setUploadDate(core::Date::now());
        original.setUploadUnanswered(false);
        return save();
    }
    auto c = contextForWriting("downloaded workout");
    if (!c) return false;

    RizareWorkoutEntity workout(insert(c, RizareWorkoutEntity::kEntityName));
    if (!workout) return abandonWrite("downloaded workout");
    workout.setGlobalSessionId(globalSessionId);
    workout.setUserId(user.userId());
    workout.setWorkoutType(session.workoutType);
    workout.setStartDate(session.startDate);
    workout.setStartDateYearMonth(DateUtils::monthYearNumeric(session.startDate));
    workout.setTotalRepetitions(session.totalRepetitions);
    workout.setDuration(wholeSeconds(session.totalDuration));
    workout.setPause(wholeSeconds(session.totalPause));
    workout.setCalories(session.kCal);

    bool failed = false;
    int best = 0;
    for (const auto& set : session.sets) {
        best = std::max(best, set.repetitions);
        RizareSetEntity row(insert(c, RizareSetEntity::kEntityName));
        if (!row) return abandonWrite("downloaded workout");
        workout.addSet(row);
        // In the store, the plain repetitions are the goal and the actual ones are what was done.
        // The session names them the other way round.
        row.setRepetitions(set.repetitionsGoal);
        row.setActualRepetitions(set.repetitions);
        // Milliseconds become whole seconds with the rest dropped: 2500 is stored as 2.
        row.setDuration(wholeSeconds(static_cast<double>(set.durationMilliseconds / 1000)));
        // The session carries no flag that is read here, so failure is worked out: 8 of 10
        // repetitions fail, 10 of 10 do not. A set without a goal cannot fail.
        const bool setFailed = set.repetitions < set.repetitionsGoal && set.repetitionsGoal > 0;
        row.setFailed(setFailed);
        if (setFailed) failed = true;
    }
    if (failed) workout.setFailed(true);
    workout.setStoredMaximumActualRepetitions(best);

    if (session.trainingPlanLevel > 0 && session.trainingPlanDay > 0) {
        // A day the store does not know gives the workout no plan day and leaves the user's
        // place in the plan alone.
        if (auto day = trainingsDayInLevel(session.trainingPlanDay, session.trainingPlanLevel)) {
            workout.setTrainingsDay(day);
            UserEntity owner = user;
            // A user who never finished or failed a day has nothing newer than the session.
            const auto lastChange = owner.trainingsDayCanceledOrCompletedOn();
            // Sessions may arrive in any order. Only one that started after the last change moves
            // the user's place, so an older one cannot set it back. A user at level 0 has no place
            // yet and takes any session.
            const bool newer =
                owner.trainingsPlanLevel() == 0 || !lastChange || session.startDate > *lastChange;
            // A failed session is stored with its plan day but does not advance the user.
            if (!failed && newer) {
                auto plan = day.trainingsPlan();
                owner.setLastCanceledTrainingsPlanDay(std::nullopt);
                // The start of the session is used, not the present time, so that a later session
                // downloaded afterwards still counts as newer.
                owner.setTrainingsDayCanceledOrCompletedOn(session.startDate);
                owner.setLastCompletedTrainingsPlanDay(day.day());
                owner.setTrainingsPlanLevel(plan.level());
                if (auto name = owner.trainingsPlan(); !name || name->empty())
                    owner.setTrainingsPlan(plan.name());
                // Marking the level saves the workout and the user's place with it; when that
                // fails all of it is rolled back.
                if (static_cast<size_t>(day.day()) == plan.numberOfDays() &&
                    !markTrainingsPlanCompleteForUser(plan, owner))
                    return false;
            }
        }
    }
    return save();
}

// Looks for a workout of this user that the session repeats, judged by type, start second, length
// and the repetitions of each set. The result is empty when none agrees in all of them.
RizareWorkoutEntity RizareDatabase::storedWorkoutCopiedBySession(const DownloadedSession& session,
                                                                 const UserEntity& user) {
    // Uploads send the start in whole seconds.
    const double startSecond = std::floor(session.startDate.timeIntervalSince1970());
    if (!std::isfinite(startSecond)) return {};
    // The window covers one full second and leaves out its end. A workout started at 100.7 is
    // reported as 100 and found between 100 and 101.
    const auto candidates = workouts(
        Predicate::equal("userId", user.userId()) && Predicate::equal("workoutType", session.workoutType) &&
        Predicate::compare("startDate", Predicate::Op::GreaterOrEqual, core::Date(startSecond)) &&
        Predicate::compare("startDate", Predicate::Op::Less, core::Date(startSecond + 1)));
    // A stored duration of 0 with a pause of 30 counts as 1 + 30 = 31 when uploaded, so a session
    // with a total length of 31 matches it.
    const double length = session.totalDuration + session.totalPause;
    for (const RizareWorkoutEntity& workout : candidates) {
        // The length as the upload reports it (at least a second of exercise, then the pause),
        // or, for a workout that came from the service, as it was stored.
        const bool asUploaded = std::llround(length) == std::max(workout.duration(), 1) + workout.pause();
        // Here exercise and pause must agree separately, after the same rounding that
        // saveSessionForUser applies when it stores them.
        const bool asStored = wholeSeconds(session.totalDuration) == workout.duration() &&
                              wholeSeconds(session.totalPause) == workout.pause();
        if (!asUploaded && !asStored) continue;
        const auto sets = workout.sets();
        if (sets.size() != session.sets.size()) continue;
        bool sameRepetitions = true;
        // Sets are compared by position, so 10 and 8 do not match 8 and 10. Two workouts without
        // sets match.
        for (size_t i = 0; i < sets.size() && sameRepetitions; ++i)
            sameRepetitions = sets[i].actualRepetitions() == session.sets[i].repetitions;
        if (sameRepetitions) return workout;
    }
    return {};
}

// Meant for real ids. Workouts not yet uploaded share the id 0, which saveSessionForUser turns
// away before it gets here.
RizareWorkoutEntity RizareDatabase::workoutWithGlobalSessionId(int64_t globalSessionId) {
    return RizareWorkoutEntity(fetchSingleResult(fetchRequestForEntityPredicate(
        RizareWorkoutEntity::kEntityName, Predicate::equal("globalSessionId", globalSessionId))));
}

std::vector<RizareWorkoutEntity> RizareDatabase::workouts(const store::Predicate& predicate) {
    auto request = fetchRequestForEntityPredicate(RizareWorkoutEntity::kEntityName, predicate);
    // Ascending, so the oldest comes first. The statistics take the first and last element as the
    // ends of the period and depend on this order.
    request.sortDescriptors = {{"startDate", true}};
    std::vector<RizareWorkoutEntity> out;
    for (auto& row : fetch(request))
        out.emplace_back(std::move(row));
    return out;
}

std::vector<RizareWorkoutEntity> RizareDatabase::workoutsForUser(const UserEntity& user) {
    return workoutsOfUser(user, std::nullopt);
}

// A level below 1 does not mean a level of its own but all workouts that belong to any plan level.
std::vector<RizareWorkoutEntity> RizareDatabase::workoutsForUserInLevel(const UserEntity& user, int level) {
    return workoutsOfUser(user, level);
}

std::vector<RizareWorkoutEntity> RizareDatabase::workoutsOfUser(const UserEntity& user,
                                                                std::optional<int> level) {
    if (!user) return {};
    auto predicate = Predicate::equal("userId", user.userId());
    // Without a level the predicate stays as it is and free training is included. Level 3 gives
    // just that level, and level 0 gives every level above 0.
    if (level) {
        predicate = predicate && (*level >= 1 ? Predicate::equal("trainingsDay.trainingsPlan.level", *level)
                                              : Predicate::compare("trainingsDay.trainingsPlan.level",
                                                                   Predicate::Op::Greater, 0));
    }
    return workouts(predicate);
}

std::vector<RizareWorkoutEntity> RizareDatabase::localWorkoutsForUser(const UserEntity& user) {
    if (!user) return {};
    // An id of 0 means the workout has no counterpart on the service yet.
    // logWorkoutForUserAndTrainingsDay sets no such id.
    return workouts(Predicate::equal("userId", user.userId()) && Predicate::equal("globalSessionId", 0));
}

std::vector<RizareWorkoutEntity> RizareDatabase::anonymousWorkouts() {
    // Takes ids below the anonymous one as well, which is why new users get ids above it.
    return workouts(Predicate::compare("userId", Predicate::Op::LessOrEqual, ANONYMOUS_USER_ID));
}

// Moves all anonymous workouts to the user in one save. Having none to move is no error.
bool RizareDatabase::assignAnonymousWorkoutsToUser(const UserEntity& user) {
    if (!user) return false;
    if (!contextForWriting("hand-over of anonymous workouts")) return false;
    for (auto& workout : anonymousWorkouts())
        workout.setUserId(user.userId());
    return save();
}

int RizareDatabase::personalRecordForUser(const UserEntity& user) {
    if (!user) return 0;
    // A set stored without a failed flag did not fail.
    auto filter = Predicate::notEqual("failed", true) && Predicate::equal("workout.userId", user.userId());
    // The filter reaches the user through the workout each set belongs to. The maximum is taken
    // over single sets, not workouts, and a user without a passed set gets 0.
    return static_cast<int>(maxValueOfOfTypeForEntityNameFilter("actualRepetitions",
                                                                store::AttributeType::Integer32,
                                                                RizareSetEntity::kEntityName, filter)
                                .value_or(0));
}
