/*
 * These tests cover the life of the store file: the first copy from the package, reuse, damage,
 * removal while open, a path that cannot be opened, and saving at termination. Most of them
 * prepare files in the package or documents folder, call launch() and then look through the owner
 * and the database. The store is opened at first use and not by launch(), so files can still be
 * put in place after the fixture has started. Where a test replaces the store itself, the database
 * and then its owner are let go first. The last tests cover lookups by key and aggregates.
 */
#include "DatabaseFixture.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "store/PersistentStore.h"
#include "tools/plans/PlanFiles.h"

namespace {

planfiles::Level levelOfDays(int level, int days) {
    planfiles::Level l;
    l.level = level;
    for (int d = 1; d <= days; ++d)
        l.days.push_back({d, 20, 1, {{10, 60}, {10, 0}}});
    return l;
}

class StackTest : public DatabaseTest {
protected:
    // Writes levels 1 to the given number, three days each, into the package folder. It takes
    // effect when a store is first opened without a file of its own, so it has to run before that
    // access.
    void packageStoreWithLevels(int levels) {
        std::vector<planfiles::Level> plan;
        for (int i = 1; i <= levels; ++i)
            plan.push_back(levelOfDays(i, 3));
        std::string error;
        ASSERT_TRUE(planfiles::writeStore(plan, "Vorar", package + "/rizare.sqlite", &error)) << error;
    }
};

TEST_F(StackTest, StoreFileIsTheModelNameInTheDocumentsFolder) {
    EXPECT_EQ(owner->storeName(), "rizare.sqlite");
    EXPECT_EQ(owner->storePath(),
              BasicCoreDataApplication::applicationDocumentsDirectory() + "/rizare.sqlite");
    EXPECT_EQ(owner->storeUrl(), "file://" + owner->storePath());
}

TEST_F(StackTest, FirstLaunchCopiesThePackagedStoreAndLaterLaunchesKeepTheCopy) {
    packageStoreWithLevels(1);
    launch();
    ASSERT_TRUE(core::FileSystem::exists(owner->storePath()));
    EXPECT_EQ(db->allTrainingsPlans("Vorar").size(), 1u);
    auto user = db->anonymousUser();
    // This change exists in the copy alone, so finding it after the next launch proves that the
    // copy was kept.
    user.setTrainingsPlanLevel(1);
    ASSERT_TRUE(db->save());

    // A newer package with more levels does not replace the store already in use.
    core::FileSystem::removeItem(package + "/rizare.sqlite");
    packageStoreWithLevels(3);
    launch();
    EXPECT_EQ(db->allTrainingsPlans("Vorar").size(), 1u);
    EXPECT_EQ(db->anonymousUser().trainingsPlanLevel(), 1);
}

TEST_F(StackTest, WithoutAPackagedStoreTheStoreStartsEmpty) {
    // Saving before anything was read neither needs nor makes a store file.
    EXPECT_TRUE(owner->saveContext());
    EXPECT_FALSE(core::FileSystem::exists(owner->storePath()));

    EXPECT_TRUE(db->allTrainingsPlans("Vorar").empty());
    EXPECT_FALSE(db->trainingsPlanForLevel(1));
    auto user = db->anonymousUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user.userId(), ANONYMOUS_USER_ID);
    EXPECT_EQ(user.trainingsPlan(), "Vorar");
    EXPECT_EQ(user.globalId(), -1);
    // Made once: the next launch finds the same user.
    const auto id = user.object()->objectIdText();
    launch();
    EXPECT_EQ(db->anonymousUser().object()->objectIdText(), id);
    EXPECT_EQ(countOf(UserEntity::kEntityName), 1u);
}

TEST_F(StackTest, ThePackagedPlansOfTheBuildAreReadable) {
    core::Bundle::setMainBundlePath(""); // the application's own package
    launch();
    auto plans = db->allTrainingsPlans("Vorar");
    ASSERT_GE(plans.size(), 5u);
    // Starting from 0 makes the loop demand a positive goal for the first level and a higher one
    // for each level after it.
    int previousGoal = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].level(), static_cast<int>(i + 1));
        // A lookup by level gives nothing when two plans share the number, so this also shows that
        // the level is unique.
        EXPECT_EQ(db->trainingsPlanForLevel(plans[i].level()), plans[i]);
        auto days = plans[i].days();
        for (size_t d = 0; d < days.size(); ++d)
            EXPECT_EQ(days[d].day(), static_cast<int>(d + 1));
        EXPECT_GT(plans[i].goalRepetitions(), previousGoal);
        previousGoal = plans[i].goalRepetitions();
    }
    EXPECT_GT(previousGoal, 100);
}

TEST_F(StackTest, ADamagedStoreIsKeptAsideAndANewOneBeginsFromThePackage) {
    packageStoreWithLevels(2);
    // The launch of the fixture let go of its store first (closing it would take the journal).
    db.reset();
    owner.reset();
    // Plain text without a SQLite header, which cannot be opened as a database.
    const std::string garbage(5000, 'x');
    const std::string path = BasicCoreDataApplication::applicationDocumentsDirectory() + "/rizare.sqlite";
    ASSERT_TRUE(core::FileSystem::writeAtomically(path, garbage));
    ASSERT_TRUE(core::FileSystem::writeAtomically(path + "-wal", "old journal"));
    launch();
    // Asking for the context opens the store; the damage is found and the file moved aside at this
    // point, so the list of paths is read afterwards.
    ASSERT_TRUE(owner->managedObjectContext());
    ASSERT_EQ(owner->setAsideStorePaths().size(), 1u);
    const std::string kept = owner->setAsideStorePaths().front();
    // A search from the end limited to position 0 tests whether the path begins with this text;
    // the rest of the name is left open.
    EXPECT_EQ(kept.rfind(BasicCoreDataApplication::applicationDocumentsDirectory() + "/rizare.damaged-", 0),
              0u)
        << kept;
    EXPECT_EQ(core::FileSystem::readFile(kept), garbage) << "kept untouched";
    EXPECT_EQ(core::FileSystem::readFile(kept + "-wal"), "old journal") << "its journal goes with it";
    // The plans come from the package again, and what is logged now is kept.
    EXPECT_EQ(db->allTrainingsPlans("Vorar").size(), 2u);
    ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 1), {{5, 5}}),
                                                     db->anonymousUser(), {}));
    launch();
    EXPECT_EQ(db->workoutsForUser(db->anonymousUser()).size(), 1u);
    // The list belongs to one launch: this one found a good store, so it is empty although the
    // damaged file still lies in the folder.
    EXPECT_TRUE(owner->setAsideStorePaths().empty());

    // Damaged again the same day: a second name, the first kept file untouched.
    db.reset();
    owner.reset();
    ASSERT_TRUE(core::FileSystem::writeAtomically(path, "again"));
    launch();
    ASSERT_TRUE(owner->managedObjectContext());
    ASSERT_EQ(owner->setAsideStorePaths().size(), 1u);
    EXPECT_NE(owner->setAsideStorePaths().front(), kept);
    EXPECT_EQ(core::FileSystem::readFile(kept), garbage);
}

// The store's file is removed while the application has it open. The workout logged then is
// refused, not written into the file that is gone; the next launch begins from the package as a
// first launch does, also after a run that was killed with the removed file's journal still
// full of its pages.
TEST_F(StackTest, AStoreRemovedWhileInUseRefusesTheWorkoutAndTheNextLaunchBeginsFromThePackage) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the run killed" : "the run ended");
        packageStoreWithLevels(2);
        db.reset();
        owner.reset();
        // Emptying the whole folder makes each round a true first launch, without files from the
        // round before. The old store is let go first so that closing it cannot touch the new
        // files.
        core::FileSystem::removeItem(BasicCoreDataApplication::applicationDocumentsDirectory());
        launch();
        const std::string path = owner->storePath();
        auto user = db->anonymousUser();
        user.setTrainingsPlanLevel(2);
        // This workout is in the store before the file goes, so the journal has something that
        // could wrongly come back later.
        ASSERT_TRUE(
            db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 1), {{5, 5}}), user, {}));
        // What a killed run leaves beside the removed file: its journals as they are now.
        const std::optional<std::string> wal = core::FileSystem::readFile(path + "-wal");
        const std::optional<std::string> shm = core::FileSystem::readFile(path + "-shm");
        // A SQLite write-ahead log starts with a header of 32 bytes, so a longer file holds pages
        // as well. Without them the killed run would test nothing.
        ASSERT_TRUE(wal && wal->size() > 32 && shm);

        ASSERT_TRUE(core::FileSystem::removeItem(path));
        core::LogCapture log;
        EXPECT_FALSE(
            db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 2), {{5, 5}}), user, {}));
        // The refused workout must be dropped from the context, or a later save would try to write
        // it again.
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_TRUE(log.contains("cannot save into " + path + ": it was removed or renamed"));

        db.reset();
        owner.reset();
        if (killed) {
            // Letting go of the owner closes the store and can remove its journals, so they are
            // written back as a killed process would have left them.
            ASSERT_TRUE(core::FileSystem::writeAtomically(path + "-wal", *wal, 0600));
            ASSERT_TRUE(core::FileSystem::writeAtomically(path + "-shm", *shm, 0600));
        }
        launch();
        EXPECT_EQ(db->allTrainingsPlans("Vorar").size(), 2u);
        // Neither the workout nor the user from the removed file may return, although in the
        // killed round their pages were in the journal beside the new store.
        EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 0u);
        EXPECT_EQ(countOf(UserEntity::kEntityName), 0u);
        ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 3), {{5, 5}}),
                                                         db->anonymousUser(), {}));
        launch();
        EXPECT_EQ(countOf(RizareWorkoutEntity::kEntityName), 1u);
        // The next round writes its own packaged store, so this one is cleared away.
        core::FileSystem::removeItem(package + "/rizare.sqlite");
    }
}

TEST_F(StackTest, AStoreThatCannotBeOpenedRefusesWritesAndIsTriedAgain) {
    // A folder where the file should be: nothing to keep aside, nothing to open.
    ASSERT_TRUE(core::FileSystem::createDirectories(owner->storePath()));
    launch();
    core::LogCapture log;
    EXPECT_FALSE(owner->managedObjectContext());
    EXPECT_FALSE(db->anonymousUser());
    EXPECT_FALSE(db->createNewUser());
    // Without a store each write reports failure and each read gives an empty result. The user is
    // empty too, since none could be made.
    EXPECT_FALSE(db->logWorkoutForUserAndTrainingsDay(FakeWorkout::make(at(2014, 3, 1), {{5, 5}}), {}, {}));
    EXPECT_TRUE(db->workoutsForUser(UserEntity()).empty());
    EXPECT_EQ(db->maxUserId(), 0);
    EXPECT_FALSE(owner->deleteAllInstancesOfEntity(VoiceEntity::kEntityName));
    EXPECT_TRUE(log.contains("store unavailable"));
    EXPECT_TRUE(owner->setAsideStorePaths().empty());
    EXPECT_TRUE(core::FileSystem::isDirectory(owner->storePath()));

    // Once the folder is gone the next access builds the stack.
    core::FileSystem::removeItem(owner->storePath());
    // This is the same owner without a new launch: the failed attempt is not remembered, and the
    // next access tries again.
    EXPECT_TRUE(owner->managedObjectContext());
    EXPECT_EQ(db->anonymousUser().userId(), ANONYMOUS_USER_ID);
}

TEST_F(StackTest, DeletingAllRowsOfAnEntity) {
    db->anonymousUser();
    ASSERT_TRUE(db->createNewUser());
    ASSERT_EQ(countOf(UserEntity::kEntityName), 2u);
    // The test does not save by itself, so the count of 0 after the relaunch shows that the
    // deletion was written to the store.
    EXPECT_TRUE(owner->deleteAllInstancesOfEntity(UserEntity::kEntityName));
    launch();
    EXPECT_EQ(countOf(UserEntity::kEntityName), 0u);

    core::LogCapture log;
    EXPECT_FALSE(owner->deleteAllInstancesOfEntity("NoSuchEntity"));
    EXPECT_TRUE(log.contains("could not find entity NoSuchEntity"));
}

TEST_F(StackTest, TheBaseNamesNoModel) {
    // It overrides nothing, so there is no model name to build a stack from. Asking for the
    // context gives nothing and logs the reason.
    struct Bare : BasicCoreDataApplication {};
    core::LogCapture log;
    Bare bare;
    EXPECT_FALSE(bare.managedObjectContext());
    EXPECT_TRUE(log.contains("abstract method: BasicCoreDataApplication.dataModelName"));
}

TEST_F(StackTest, TerminationSavesPendingChanges) {
    auto user = db->anonymousUser();
    // Left unsaved on purpose: the flag can reach the next launch just through the save made at
    // termination.
    user.setTutorialShown(true);
    owner->applicationWillTerminate();
    launch();
    EXPECT_TRUE(db->anonymousUser().tutorialShown());
}

TEST_F(StackTest, LookupsByKeyYieldARowOnlyWhenExactlyOneMatches) {
    ASSERT_TRUE(db->createNewUserWithId(5));
    EXPECT_TRUE(db->userWithId(5));
    // Creating a user does not check for an id already in use. The second row makes the lookup
    // ambiguous, and it then gives nothing instead of one of the two.
    ASSERT_TRUE(db->createNewUserWithId(5));
    EXPECT_FALSE(db->userWithId(5));

    addLevelOfDays(2, 3);
    EXPECT_TRUE(db->trainingsPlanForLevel(2));
    // Day first, then level: level 2 has a day 3 but no day 4.
    EXPECT_TRUE(db->trainingsDayInLevel(3, 2));
    EXPECT_FALSE(db->trainingsDayInLevel(4, 2));
    // With two plans for level 2 the days are ambiguous as well, so even day 1 is no longer found.
    addLevelOfDays(2, 3);
    EXPECT_FALSE(db->trainingsPlanForLevel(2));
    EXPECT_FALSE(db->trainingsDayInLevel(1, 2));
}

TEST_F(StackTest, AggregatesOverNoRowsAreNothing) {
    EXPECT_FALSE(db->maxValueOfOfTypeForEntityNameFilter("userId", store::AttributeType::Integer32,
                                                         UserEntity::kEntityName, std::nullopt));
    // The plain aggregate tells "no rows" apart from a value, while maxUserId() turns the missing
    // maximum into 0.
    EXPECT_EQ(db->maxUserId(), 0);
    ASSERT_TRUE(db->createNewUserWithId(4));
    ASSERT_TRUE(db->createNewUserWithId(9));
    EXPECT_EQ(db->maxValueOfOfTypeForEntityNameFilter("userId", store::AttributeType::Integer32,
                                                      UserEntity::kEntityName, std::nullopt),
              9);
    EXPECT_EQ(db->minValueOfOfTypeForEntityNameFilter("userId", store::AttributeType::Integer32,
                                                      UserEntity::kEntityName, std::nullopt),
              4);
    // Rows exist, but the filter matches none of them (the ids are 4 and 9), so the result is
    // again nothing.
    EXPECT_FALSE(db->maxValueOfOfTypeForEntityNameFilter("userId", store::AttributeType::Integer32,
                                                         UserEntity::kEntityName,
                                                         store::Predicate::equal("userId", 5)));
}

} // namespace
