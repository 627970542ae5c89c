#pragma once
#include "app/database/DownloadedSession.h"
#include "app/database/Entities.h"
#include "app/database/LoggableWorkout.h"
#include "app/database/PeriodStatistics.h"
#include "frameworks/me-area/libs/database/ZVUserProtocol.h"
#include "frameworks/module-framework/StorageAdapter.h"
#include "store/FetchRequest.h"
#include "store/Model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class BasicCoreDataApplication;
class Voice;

namespace store {
class Context;
class Object;
} // namespace store

// The facade of the application's object store: users, stored workouts, the place of a user
// in the training plan, the statistics of the history, and the voices. It reaches the store
// through its stack owner (the application delegate).
//
// Every operation that writes saves before it returns (one save per operation) and answers
// whether it did; callers must look. While the store is unavailable a write is refused (and
// logged); a write that fails half-way or whose save fails is logged and rolled back, so the
// context holds what the store holds and the next save carries nothing of it. Lookups by key
// yield a row only when exactly one row matches. Main thread only.
class RizareDatabase : public VoiceStore {
public:
    static constexpr char kDefaultTrainingsPlanName[] = "Vorar";

    static std::shared_ptr<RizareDatabase> create(std::shared_ptr<BasicCoreDataApplication> coreDataApp);
    ~RizareDatabase() override;

    // The stack owner, held weakly: it owns this facade, and the two must not keep each other
    // alive. Once it is gone the facade finds no store (reads are empty, writes refused).
    std::shared_ptr<BasicCoreDataApplication> coreDataApp() const { return _coreDataApp.lock(); }

    // --- Shared operations ---

    // The stack owner's saveContext; false while the store is unavailable or when the save
    // failed (then rolled back).
    [[nodiscard]] bool save();
    // A request for the entity, with the predicate when one is given, no sorting.
    store::FetchRequest fetchRequestForEntityPredicate(const std::string& entityName,
                                                       std::optional<store::Predicate> predicate) const;
    // The row when exactly one row matches; none otherwise (and on a store error, logged).
    std::shared_ptr<store::Object> fetchSingleResult(const store::FetchRequest& request);
    // The largest (smallest) value of the attribute over the matching rows, computed by the
    // store in one query and read with the width of the given integer type; none when no row
    // matches.
    std::optional<int64_t> maxValueOfOfTypeForEntityNameFilter(const std::string& attribute,
                                                               store::AttributeType type,
                                                               const std::string& entityName,
                                                               std::optional<store::Predicate> filter);
    std::optional<int64_t> minValueOfOfTypeForEntityNameFilter(const std::string& attribute,
                                                               store::AttributeType type,
                                                               const std::string& entityName,
                                                               std::optional<store::Predicate> filter);

    // --- Users ---

    // User 1, made (and saved) when missing. Empty while the store is unavailable or refuses
    // to store it.
    UserEntity anonymousUser();
    // The user with that id. An empty plan name reads as "Vorar" and an empty next training as
    // now afterwards (in the context, not saved).
    UserEntity userWithId(int userId);
    UserEntity userWithGlobalId(int64_t globalId);
    [[nodiscard]] UserEntity createNewUser();
    // A new user with global id -1 and plan "Vorar", saved. An id below 1 is replaced by the
    // largest stored id + 1, at least 2. Empty when the store refused the write.
    [[nodiscard]] UserEntity createNewUserWithId(int userId);
    // The largest stored user id; 0 without users.
    int maxUserId();
    // The local user of a logged-in account user (found by its global id, or made), with the
    // account's id, e-mail and social-network flag; saved. The account's password is never
    // copied: it stays in the secret store. Empty when the store refused the write.
    [[nodiscard]] UserEntity createOrUpdateUserFromLoginModel(const ZVUserProtocol& account);
    // The local user of the account (made when missing) updated from the account's profile,
    // no longer local; saved. Empty when the store refused the write.
    [[nodiscard]] UserEntity updateUserFromUserInfo(const ZVUserProtocol& account);

    // --- Workouts ---

    // Stores a finished workout with its sets for the user, on a plan day or (no day) as free
    // training. Nothing happens without workout or user (false then too).
    [[nodiscard]] bool logWorkoutForUserAndTrainingsDay(const std::shared_ptr<const LoggableWorkout>& workout,
                                                        const UserEntity& user,
                                                        const TrainingsDayEntity& trainingsDay);
    // Stores, skips or deletes one session received from the web service; a new, passed plan
    // day that is later than the user's last plan change moves the user there. A session that
    // is the service's copy of a workout stored already (see storedWorkoutCopiedBySession) is
    // not stored again: a workout not yet uploaded takes its id, any other keeps its own. False
    // only when a write was refused or failed.
    [[nodiscard]] bool saveSessionForUser(const DownloadedSession& session, const UserEntity& user);
    RizareWorkoutEntity workoutWithGlobalSessionId(int64_t globalSessionId);
    // Oldest first.
    std::vector<RizareWorkoutEntity> workoutsForUser(const UserEntity& user);
    // The user's workouts on a plan day of that level (of any level for a level below 1),
    // oldest first.
    std::vector<RizareWorkoutEntity> workoutsForUserInLevel(const UserEntity& user, int level);
    // The user's workouts not yet uploaded, oldest first.
    std::vector<RizareWorkoutEntity> localWorkoutsForUser(const UserEntity& user);
    // The workouts of user ids 1 and below, oldest first.
    std::vector<RizareWorkoutEntity> anonymousWorkouts();
    // Gives every anonymous workout to the user; one save.
    [[nodiscard]] bool assignAnonymousWorkoutsToUser(const UserEntity& user);
    // The most repetitions in one set of the user that did not fail; 0 without one.
    int personalRecordForUser(const UserEntity& user);

    // --- Training-plan progression ---

    // Marks the day after the last completed one passed: the next training follows after its
    // rest days, none after the level's last day. Clears the failure mark in any case.
    [[nodiscard]] bool progressTrainingsDayInLevelForUser(const UserEntity& user);
    // Records the failure of the day after the last completed one and steps back one day.
    // Further failures before the next pass change nothing.
    [[nodiscard]] bool regressTrainingsDayInLevelForUser(const UserEntity& user);
    // Adds the level to the user's completed levels unless it is there already.
    [[nodiscard]] bool markTrainingsPlanCompleteForUser(const TrainingsPlanEntity& trainingsPlan,
                                                        const UserEntity& user);
    bool hasTrainingsPlanBeenCompletedByUser(const TrainingsPlanEntity& trainingsPlan,
                                             const UserEntity& user);
    // In no particular order.
    std::vector<LevelEntity> completedTrainingsPlansForUser(const UserEntity& user);
    // The levels of the plan family, level 1 first.
    std::vector<TrainingsPlanEntity> allTrainingsPlans(const std::string& name);
    TrainingsPlanEntity trainingsPlanForLevel(int level);
    TrainingsDayEntity trainingsDayInLevel(int day, int level);
    // How many plan levels the store holds, of any plan family; none when it cannot be read.
    std::optional<size_t> numberOfTrainingsPlans();
    // Adds every plan level of `source` (a context of another store of this model) with its days
    // and their sets, in their order, in one save. False when the store refused them: then
    // nothing is added.
    [[nodiscard]] bool addTrainingsPlansFromContext(const std::shared_ptr<store::Context>& source);

    // --- Statistics of the history ---

    // One record per level from 1 up to the user's level (ending at the first level without a
    // plan); empty while the user has no level.
    std::vector<std::shared_ptr<PeriodStatistics>> levelStatsForUser(const UserEntity& user);
    // One record per month from the first to the last month with a workout (the current month
    // alone without workouts).
    std::vector<std::shared_ptr<PeriodStatistics>> monthlyStatsForUser(const UserEntity& user);
    // One record per year from the first to the last year with a workout.
    std::vector<std::shared_ptr<PeriodStatistics>> yearlyStatsForUser(const UserEntity& user);
    // One record of at least 12 months.
    std::vector<std::shared_ptr<PeriodStatistics>> overallStatsForUser(const UserEntity& user);
    // The sample-data switch: the statistics get generated sample entries as well.
    bool returnDummyData() const { return _returnDummyData; }
    void setReturnDummyData(bool value) { _returnDummyData = value; }

    // --- Voices ---

    // Writes the five built-in voices when the table is empty (true then too).
    [[nodiscard]] bool initializeVoices();
    std::vector<std::shared_ptr<Voice>> allVoices() override;
    // All or none of the voices, in one save.
    [[nodiscard]] bool insertVoices(const std::vector<std::shared_ptr<Voice>>& voices);
    // A new empty row, saved; empty when the store refused it.
    [[nodiscard]] VoiceEntity createVoiceEntity();
    // False also when no row has the voice's id.
    [[nodiscard]] bool setVoiceLocallyAvailable(const Voice& voice) override;
    [[nodiscard]] bool setVoiceVersion(const Voice& voice, int version) override;

private:
    explicit RizareDatabase(std::shared_ptr<BasicCoreDataApplication> coreDataApp);

    std::shared_ptr<store::Context> context();
    // The context for a write; none (with a log line naming the operation) while the store is
    // unavailable.
    std::shared_ptr<store::Context> contextForWriting(const char* operation);
    std::shared_ptr<store::Object> insert(const std::shared_ptr<store::Context>& context,
                                          const char* entityName);
    // Ends a write that failed before its save: logs it and rolls the context back. False.
    bool abandonWrite(const char* operation);
    // Inserts a voice row without saving it.
    VoiceEntity insertVoiceEntity(const std::shared_ptr<store::Context>& context);
    std::vector<std::shared_ptr<store::Object>> fetch(const store::FetchRequest& request);
    std::optional<int64_t> aggregate(bool maximum, const std::string& attribute, store::AttributeType type,
                                     const std::string& entityName, std::optional<store::Predicate> filter);
    // Oldest first.
    std::vector<RizareWorkoutEntity> workouts(const store::Predicate& predicate);
    // workoutsForUser (no level) or workoutsForUserInLevel.
    std::vector<RizareWorkoutEntity> workoutsOfUser(const UserEntity& user, std::optional<int> level);
    // The user's stored workout that the downloaded session is a copy of (docs/workout-sync.md):
    // the same start second, the same length and the same repetitions done in each set; empty
    // when there is none.
    RizareWorkoutEntity storedWorkoutCopiedBySession(const DownloadedSession& session,
                                                     const UserEntity& user);
    VoiceEntity voiceWithId(int voiceId);
    // A non-negative pseudo-random number for the sample entries.
    int draw();

    std::weak_ptr<BasicCoreDataApplication> _coreDataApp;
    bool _returnDummyData = false;
    std::mt19937 _random;
};
