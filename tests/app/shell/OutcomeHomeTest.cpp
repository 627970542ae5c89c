// From START TRAINING through a counted workout back to the home screen: the tutorial once,
// the workout screen fed by a synthetic sit-up trace, Stop & Save, the summary, and what the
// home screen makes of the workout (next day, step back, finished level, free training).
#include "HomeFixture.h"

#include "app/base/ExerciseTexts.h"
#include "app/crosspromo/CrossPromoViewController.h"
#include "app/database/DatabaseFixture.h"
#include "app/database/RizareModel.h"

#include "app/motion/ZVRizareModule.h"
#include "app/settings/RizareSettings.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "common/ZVLocalization.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/UserDefaults.h"
#include "device/Application.h"
#include "device/AudioOutput.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "store/PersistentStore.h"
#include "ui/AlertView.h"
#include "ui/Screen.h"
#include "ui/ViewDump.h"

#include "support/FolderSnapshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

class OutcomeHomeTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // A short level after the plan's own: day 1 of 3 and 4 sit-ups with a pause of 6 s
        // between them, day 2 (the last) of 5.
        auto context = delegate->managedObjectContext();
        TrainingsPlanEntity plan(context->insert(TrainingsPlanEntity::kEntityName));
        plan.setName(user().trainingsPlan());
        plan.setLevel(kLevel);
        const std::vector<std::vector<std::pair<int, int>>> days = {{{3, 6}, {4, 0}}, {{5, 0}}};
        int number = 0;
        for (const auto& sets : days) {
            TrainingsDayEntity day(context->insert(TrainingsDayEntity::kEntityName));
            day.setDay(++number);
            day.setPauseDaysAfter(1);
            int total = 0;
            for (auto [target, pause] : sets) {
                TrainingsSetEntity set(context->insert(TrainingsSetEntity::kEntityName));
                set.setRepetitions(target);
                set.setPauseSeconds(pause);
                day.addSet(set);
                total += target;
            }
            day.setTotal(total);
            plan.addDay(day);
        }
        // The window's orientations as the application answers them: landscape only while
        // the home screen shows a workout that prefers it.
        std::weak_ptr<MainViewController> weakHome = home;
        ui::Window::setSupportedOrientationsHandler([weakHome](const ui::Window&) -> unsigned {
            auto h = weakHome.lock();
            const int preferred = h ? h->preferredInterfaceOrientation() : 1;
            return preferred == 3 || preferred == 4 ? 24u : 6u;
        });
        settings()->setEnableCrossPromoScreen(false);
        settings()->setVfbEnabled(true);
        lieStill();
        device::AudioOutput::clearPlayedClips();
    }
    void TearDown() override {
        ui::Window::setSupportedOrientationsHandler(nullptr);
        device::MotionSource::useNone();
        ZVRizareModule::sharedZVRizareModule()->suppressMotionDetection(false);
        core::UserDefaults::standard().removeObjectForKey("FacebookInviteNag");
        HomeTest::TearDown();
    }

    static constexpr int kLevel = 8;
    static std::shared_ptr<RizareSettings> settings() {
        return FrameworkManager::sharedFrameworkManager()->settings();
    }

    // The phone lies still on the chest.
    static void lieStill() {
        device::SitUpParameters p;
        p.count = 0;
        p.leadIn = 600;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(p)));
    }
    // Waits for the set's active look, then does the sit-ups and lies still again.
    void doSitUps(int count) {
        auto screen = home->workoutController();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 90));
        const int before = screen->workout()->totalRepetitions();
        device::SitUpParameters p;
        p.count = count;
        p.leadIn = 1.0;
        p.period = 2.0;
        p.rest = 0.5;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
        device::MotionSource::useTrace(trace);
        ASSERT_TRUE(driver->waitUntil([&] { return screen->workout()->totalRepetitions() == before + count; },
                                      trace->duration() + 2));
        lieStill();
    }
    // Stop & Save, and the summary closed when there is one: a workout with repetitions that
    // the store took.
    void stopAndSave() {
        slideStopAndSave();
        runFor(2);
        summaryShown = summary() != nullptr;
        if (auto close = summaryShown ? driver->findByAccessibilityLabel("close") : nullptr) {
            ASSERT_TRUE(driver->tap(close));
            runFor(1);
        }
    }
    // The session summary over the workout screen, when one is up.
    std::shared_ptr<SessionSummaryViewController> summary() const {
        for (auto shown = presented(); shown; shown = shown->presentedViewController())
            if (auto found = std::dynamic_pointer_cast<SessionSummaryViewController>(shown)) return found;
        return nullptr;
    }
    // START TRAINING, and the tutorial confirmed when it comes.
    void startDay() {
        tapStartTraining();
        if (auto ok = driver->findByText("OK")) {
            ASSERT_TRUE(driver->tap(ok));
            runFor(1);
        }
        ASSERT_TRUE(home->workoutController());
        EXPECT_TRUE(home->isWorkoutActive());
    }
    int timesPlayed(const std::string& name) const {
        int n = 0;
        for (const auto& clip : device::AudioOutput::playedClips())
            n += std::filesystem::path(clip.path).filename().string() == name;
        return n;
    }
    size_t workoutsStored() { return database().workoutsForUser(user()).size(); }
    bool summaryShown = false;

    // What a reader of the store file finds: the rows of every entity, and the user's place.
    std::string storedState() {
        auto file = store::PersistentStore::create(delegate->storePath(), RizareModel::model());
        if (!file->open()) return "<unreadable>";
        auto reader = store::Context::createRoot(file);
        std::string out;
        for (size_t i = 0; i < file->model().entityCount(); ++i) {
            const std::string& name = file->model().entityAt(i).name();
            out += name + ":" + std::to_string(reader->count(store::FetchRequest(name)).value_or(9999)) + " ";
        }
        for (const auto& row : reader->fetch(store::FetchRequest(UserEntity::kEntityName))) {
            UserEntity stored(row);
            out += "user " + std::to_string(stored.userId()) + " level " +
                   std::to_string(stored.trainingsPlanLevel()) + " day " +
                   std::to_string(stored.lastCompletedTrainingsPlanDay()) + " ";
        }
        return out;
    }
    // The next launch finds the store file read-only.
    void relaunchOnReadOnlyStore() {
        ASSERT_EQ(::chmod(delegate->storePath().c_str(), 0444), 0);
        relaunch();
        runFor(2); // the home screen's panels come in
        ASSERT_TRUE(delegate->persistentStoreCoordinator()->isReadOnly());
        ASSERT_EQ(user().trainingsPlanLevel(), kLevel);
    }
    std::string fileBytes() {
        std::ifstream in(delegate->storePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Trains day 1 of the level (3 and 4 sit-ups) and stops.
    void trainDayOne() {
        ASSERT_NO_FATAL_FAILURE(startDay());
        EXPECT_EQ(home->workoutController()->trainingsDay().day(), 1);
        ASSERT_NO_FATAL_FAILURE(doSitUps(3));
        ASSERT_NO_FATAL_FAILURE(doSitUps(4));
        stopAndSave();
    }
    // The refused workout was told and nothing followed it: no praise, no question, no plan
    // step, no report of a saved session, no sync.
    void expectToldAndNothingElse(int syncsBefore) {
        // Told instead of the summary: no record is shown for a workout that is not stored.
        EXPECT_FALSE(summaryShown);
        EXPECT_FALSE(home->isWorkoutActive());
        ASSERT_TRUE(driver->findByText("Workout Not Saved"));
        EXPECT_TRUE(driver->findByText(
            "This workout could not be saved on your device. Your training plan stays where it was."));
        EXPECT_FALSE(messageShown());
        EXPECT_FALSE(driver->findByText("Set Reminder?"));
        EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
        EXPECT_EQ(home->trainingDayLabel()->text(), "0");
        EXPECT_EQ(workoutsStored(), 0u);
        EXPECT_TRUE(sdk::RewardsService::shared().loggedActions().empty());
        screenshot("home-phone-workout-not-saved");
        ASSERT_TRUE(driver->tap(driver->findByText("OK")));
        runFor(6);
        EXPECT_EQ(delegate->syncSessionsCount(), syncsBefore);
    }
};

TEST_F(OutcomeHomeTest, thePassedFirstDayMovesOnAndOffersTheReminderTheFailedDayStepsBack) {
    // The settings live as long as the process: an earlier test may have switched it on.
    settings()->setEnableTrainingReminder(false);
    placeUser(kLevel, 0);
    ASSERT_FALSE(user().tutorialShown());

    // The first training shows the tutorial; the workout screen follows its "OK".
    tapStartTraining();
    EXPECT_FALSE(home->workoutController());
    ASSERT_TRUE(home->tutorialController());
    screenshot("home-phone-tutorial");
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);
    EXPECT_TRUE(user().tutorialShown());
    EXPECT_FALSE(home->tutorialController());
    ASSERT_TRUE(home->workoutController());
    EXPECT_EQ(home->workoutController()->trainingsDay().day(), 1);

    doSitUps(3);
    doSitUps(4);
    stopAndSave();
    EXPECT_FALSE(home->isWorkoutActive());
    EXPECT_EQ(delegate->window()->interfaceOrientation(), 1);
    EXPECT_EQ(workoutsStored(), 1u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    EXPECT_EQ(home->trainingDayLabel()->text(), "1");
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel), "5");

    // The first workout of the level with the reminder off: the question instead of praise.
    EXPECT_FALSE(messageShown());
    ASSERT_TRUE(driver->findByText("Set Reminder?"));
    screenshot("home-phone-reminder-question");
    ASSERT_TRUE(driver->tap(driver->findByText("Yes")));
    runFor(1);
    EXPECT_TRUE(settings()->enableTrainingReminder());
    EXPECT_EQ(device::Application::shared().scheduledLocalNotifications().size(), 1u);
    ASSERT_TRUE(driver->findByText("Reminder Settings"));
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);

    // Day 2 missed: the message at once, the step back stored at once, the panels 3 s later.
    startDay();
    EXPECT_FALSE(home->tutorialController() && driver->findByText("How to do sit-ups"));
    doSitUps(2);
    stopAndSave();
    EXPECT_EQ(workoutsStored(), 2u);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(home->messageController()->titleLabel()->text(), "YOU DIDN'T QUITE MAKE IT!");
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
    screenshot("home-phone-failed-day");
    EXPECT_EQ(home->trainingDayLabel()->text(), "1");
    runFor(3);
    EXPECT_FALSE(messageShown());
    EXPECT_EQ(home->trainingDayLabel()->text(), "0");
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel), "3 - 4");
}

TEST_F(OutcomeHomeTest, aFailedFirstDayShowsTheRecordOfItsDoneSetAtOnce) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    ASSERT_EQ(home->personalRecordValueLabel()->text(), "0");
    // The first set done (3), the second missed (2 of 4).
    ASSERT_NO_FATAL_FAILURE(startDay());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    ASSERT_NO_FATAL_FAILURE(doSitUps(2));
    stopAndSave();
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(home->messageController()->titleLabel()->text(), "YOU DIDN'T QUITE MAKE IT!");
    const int stored = database().personalRecordForUser(user());
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(home->personalRecordValueLabel()->text(), std::to_string(stored));
    screenshot("home-phone-failed-first-day");
    runFor(3.5);
    EXPECT_EQ(home->personalRecordValueLabel()->text(), std::to_string(stored));
    // Another tab and back shows the same.
    delegate->tabBarController()->setSelectedIndex(0);
    runFor(1);
    delegate->tabBarController()->setSelectedIndex(1);
    runFor(1);
    EXPECT_EQ(home->personalRecordValueLabel()->text(), std::to_string(stored));
}

TEST_F(OutcomeHomeTest, thePassedLastDayRecordsTheLevelAndBringsTheChooser) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 1);
    startDay();
    doSitUps(5);
    stopAndSave();
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 2);
    EXPECT_TRUE(
        database().hasTrainingsPlanBeenCompletedByUser(database().trainingsPlanForLevel(kLevel), user()));
    EXPECT_EQ(timesPlayed("award.mp3"), 1);
    EXPECT_FALSE(messageShown());
    ASSERT_TRUE(chooser());
    // The finished level is marked in the chooser; the user stays there until he chooses.
    const auto& buttons = chooser()->levelButtons();
    ASSERT_EQ(buttons.size(), static_cast<size_t>(kLevel));
    EXPECT_TRUE(buttons.back()->isCompleted());
    screenshot("level-chooser-after-level");
    chooseLevel(kLevel);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 2);

    // The same level again: START TRAINING asks first; a second completion adds no record.
    tapStartTraining();
    ASSERT_TRUE(driver->tap(driver->findByText("Start again")));
    runFor(1);
    ASSERT_TRUE(home->workoutController());
    EXPECT_EQ(home->workoutController()->trainingsDay().day(), 1);
    doSitUps(3);
    doSitUps(4);
    stopAndSave();
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    EXPECT_EQ(database().completedTrainingsPlansForUser(user()).size(), 1u);
}

TEST_F(OutcomeHomeTest, aFreeTrainingIsLoggedWithoutMovingThePlan) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 1);
    const auto next = user().nextTraining();
    ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
    runFor(1);
    ASSERT_TRUE(home->workoutController());
    EXPECT_TRUE(home->workoutController()->workout()->isFreeTraining());
    doSitUps(4);
    stopAndSave();
    EXPECT_EQ(workoutsStored(), 1u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    EXPECT_EQ(user().nextTraining(), next);
    // Praise, since the first free training is a new record; the rating event half a second
    // after the dismissal.
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(home->messageController()->titleLabel()->text(), "CONGRATULATIONS!");
    EXPECT_EQ(home->personalRecordValueLabel()->text(), "4");
    runFor(3);
    EXPECT_FALSE(messageShown());
}

// Free training starts its next set as soon as a pause begins; the store keeps the sets the
// user trained, with their pauses, and none that only waited for repetitions.
TEST_F(OutcomeHomeTest, aFreeTrainingStoresTheSetsWithRepetitions) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 1);
    ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
    runFor(1);
    auto screen = home->workoutController();
    ASSERT_TRUE(screen);
    doSitUps(5);
    // Seven seconds without a repetition: the set ends, its pause counts up, a new set waits.
    runFor(12);
    ASSERT_EQ(screen->workout()->sets().size(), 2u);
    // A tap ends the pause; after the count-down four more, and the next pause.
    screen->count(nullptr);
    doSitUps(4);
    runFor(10);
    ASSERT_EQ(screen->workout()->sets().size(), 3u);
    const int pause = static_cast<int>(screen->workout()->totalPause());
    EXPECT_GT(pause, 0);
    stopAndSave();

    auto stored = database().workoutsForUser(user());
    ASSERT_EQ(stored.size(), 1u);
    auto sets = stored[0].sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].actualRepetitions(), 5);
    EXPECT_EQ(sets[1].actualRepetitions(), 4);
    EXPECT_GT(sets[0].actualPauseSeconds(), 0);
    EXPECT_EQ(stored[0].totalRepetitions(), 9);
    EXPECT_EQ(stored[0].pause(), pause);
}

// The rating prompt comes half a second after the praise that closes a workout: the first
// passed day of a level asks about the reminder instead and brings no prompt; the free
// training after it is praised, and the prompt follows.
TEST_F(OutcomeHomeTest, theRatingPromptFollowsThePraiseNotTheReminderQuestion) {
    core::UserDefaults::standard().removeObjectForKey(
        delegate->appirater()->key(ZVAppirater::kUserClickedRate));
    settings()->setShowRateDialog(true);
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    ASSERT_NO_FATAL_FAILURE(trainDayOne());
    ASSERT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    ASSERT_TRUE(driver->tap(driver->findByText("No")));
    runFor(1);
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);
    EXPECT_FALSE(ui::AlertView::visibleAlert());

    ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
    runFor(1);
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    stopAndSave();
    EXPECT_TRUE(messageShown());
    auto prompt = ui::AlertView::visibleAlert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "Rate Rizare");
    ASSERT_TRUE(driver->tap(driver->findByText("No, Thanks")));
    runFor(1);
}

TEST_F(OutcomeHomeTest, aWorkoutWithoutRepetitionsChangesNothing) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    startDay();
    runFor(8);
    stopAndSave();
    EXPECT_FALSE(home->isWorkoutActive());
    EXPECT_EQ(workoutsStored(), 0u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
    EXPECT_FALSE(messageShown());
    EXPECT_FALSE(driver->findByText("Set Reminder?"));
}

TEST_F(OutcomeHomeTest, aWorkoutTheDiskRefusesIsToldKeepsThePlanAndLeavesNothingForTheNextSave) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    sdk::RewardsService::shared().reset();
    const std::string before = storedState();
    const int syncs = delegate->syncSessionsCount();
    // A disk that takes nothing: neither the save nor the row numbers of new objects.
    delegate->persistentStoreCoordinator()->setFaultHook([](store::PersistentStore::Write) {
        return std::optional<core::Error>(store::makeError(store::ErrorCode::Database, "disk I/O error"));
    });

    ASSERT_NO_FATAL_FAILURE(trainDayOne());
    expectToldAndNothingElse(syncs);
    EXPECT_EQ(storedState(), before);
    // Kept for the run's end to tell, the store named with the disk's reason.
    ASSERT_TRUE(delegate->notStored());
    EXPECT_EQ(delegate->notStored()->workouts, 1);
    EXPECT_EQ(delegate->notStored()->reason, delegate->storePath() + ": disk I/O error");

    // Once the disk takes writes again, the next workout is stored alone, with its own sets.
    delegate->persistentStoreCoordinator()->setFaultHook(nullptr);
    ASSERT_NO_FATAL_FAILURE(trainDayOne());
    // The refused one is still lost.
    EXPECT_EQ(delegate->notStored()->workouts, 1);
    EXPECT_EQ(workoutsStored(), 1u);
    EXPECT_EQ(database().workoutsForUser(user())[0].sets().size(), 2u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
    EXPECT_NE(storedState(), before);
    auto reader = store::Context::createRoot(
        store::PersistentStore::create(delegate->storePath(), RizareModel::model()));
    EXPECT_EQ(reader->count(store::FetchRequest(RizareSetEntity::kEntityName)), 2u);
    // The stored workout has its usual outcome: the first of the level asks for the reminder.
    ASSERT_TRUE(driver->tap(driver->findByText("No")));
    runFor(1);
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);
}

// The store's file is taken away while a workout is under way: Stop & Save then stores
// nothing, neither into the file that left its path nor into its journals nor into what took
// its place, and is told as a refused write is. The end of the application writes nothing
// there either. The next launch begins a new store where the path is free, and does not follow
// a link in its place.
struct TakenStore {
    const char* name;
    void (*takeAway)(const std::string& path);
    bool newStoreNext;
};

// The workouts' store files below `folder` wherever they were taken, journals included (links
// not followed), each with its bytes.
std::map<std::string, std::string> workoutStoreFilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files = testsupport::folderSnapshot(folder);
    std::erase_if(files, [](const auto& entry) {
        const std::string name = std::filesystem::path(entry.first).filename().string();
        return !name.starts_with("rizare.sqlite") && !name.starts_with("away.sqlite");
    });
    return files;
}

class TakenStoreHomeTest : public OutcomeHomeTest, public ::testing::WithParamInterface<TakenStore> {};

TEST_P(TakenStoreHomeTest, theWorkoutIsToldAsNotSavedAndTheNextLaunchStartsWell) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    sdk::RewardsService::shared().reset();
    const int syncs = delegate->syncSessionsCount();
    const std::string path = delegate->storePath();

    ASSERT_NO_FATAL_FAILURE(startDay());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    GetParam().takeAway(path);
    const auto taken = workoutStoreFilesBelow(dataRoot.path());
    ASSERT_NO_FATAL_FAILURE(doSitUps(4));
    core::LogCapture log;
    stopAndSave();
    expectToldAndNothingElse(syncs);
    EXPECT_TRUE(log.contains("cannot save into " + path + ": it was "))
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(workoutStoreFilesBelow(dataRoot.path()), taken);
    device::Application::shared().terminate();
    EXPECT_EQ(workoutStoreFilesBelow(dataRoot.path()), taken);
    ASSERT_TRUE(delegate->notStored());
    EXPECT_EQ(delegate->notStored()->workouts, 1);
    EXPECT_TRUE(delegate->notStored()->reason.starts_with("cannot save into " + path + ": it was "))
        << delegate->notStored()->reason;

    if (GetParam().newStoreNext) {
        ASSERT_NO_FATAL_FAILURE(relaunch());
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(workoutsStored(), 0u);
        // The level of this test was only in the file that is gone; the package's are back.
        EXPECT_FALSE(database().trainingsPlanForLevel(kLevel));
        EXPECT_TRUE(database().trainingsPlanForLevel(1));
    } else {
        newApplication();
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        ASSERT_TRUE(delegate->storeProblem());
        EXPECT_NE(delegate->storeProblem()->reason.find("it is a symbolic link, which is not followed"),
                  std::string::npos)
            << delegate->storeProblem()->reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TakenStoreHomeTest,
    ::testing::Values(
        TakenStore{"removed", [](const std::string& path) { std::filesystem::remove(path); }, true},
        // Out of the documents folder, as a person moves it away.
        TakenStore{"renamed",
                   [](const std::string& path) {
                       std::filesystem::rename(path, std::filesystem::path(path).parent_path().parent_path() /
                                                         "away.sqlite");
                   },
                   true},
        TakenStore{"replacedByALinkToIt",
                   [](const std::string& path) {
                       std::filesystem::rename(path, path + ".moved");
                       std::filesystem::create_symlink(path + ".moved", path);
                   },
                   false},
        // The documents folder moved out, and a link to a copy of it put in its place.
        TakenStore{"folderReplacedByALinkToACopy",
                   [](const std::string& path) {
                       const std::string documents = std::filesystem::path(path).parent_path();
                       std::filesystem::rename(documents, documents + ".moved");
                       std::filesystem::copy(documents + ".moved", documents + ".copy",
                                             std::filesystem::copy_options::recursive);
                       std::filesystem::create_directory_symlink(documents + ".copy", documents);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct NotSavedPicture {
    const char* name;
    device::DeviceProfile device;
    const char* language;
};

class NotSavedAlertHomeTest : public OutcomeHomeTest, public ::testing::WithParamInterface<NotSavedPicture> {
protected:
    device::DeviceProfile profile() const override { return GetParam().device; }
    void SetUp() override {
        // The exercise's names are taken once per process: in the language the other tests
        // of this process expect, not in this test's.
        (void)LocalizedExerciseSingular();
        (void)LocalizedExercisePlural();
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        OutcomeHomeTest::SetUp();
    }
    void TearDown() override {
        OutcomeHomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }
};

// The store refuses the workout when Stop & Save stores it, while the workout screen is
// landscape; the alert that tells it is answered on the portrait Workout tab that follows,
// and stands whole in the middle of it.
TEST_P(NotSavedAlertHomeTest, theRefusedWorkoutIsToldInTheMiddleOfThePortraitTab) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    delegate->persistentStoreCoordinator()->setFaultHook([](store::PersistentStore::Write) {
        return std::optional<core::Error>(store::makeError(store::ErrorCode::Database, "disk I/O error"));
    });
    ASSERT_NO_FATAL_FAILURE(startDay());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    ASSERT_TRUE(ui::isLandscape(delegate->window()->interfaceOrientation()));
    stopAndSave();
    delegate->persistentStoreCoordinator()->setFaultHook(nullptr);

    ASSERT_FALSE(home->isWorkoutActive());
    EXPECT_EQ(delegate->window()->interfaceOrientation(), device::kOrientationPortrait);
    const ui::Rect screen = ui::Screen::bounds();
    ASSERT_LT(screen.width(), screen.height());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(),
              localized("Workout Not Saved", "alert title when a workout could not be stored"));
    auto title = std::dynamic_pointer_cast<ui::Label>(driver->findByText(alert->title()));
    ASSERT_TRUE(title);
    auto alertWindow = title->window();
    ASSERT_TRUE(alertWindow);
    EXPECT_EQ(alertWindow->frame(), screen);

    // The box as the view tree has it: as wide as an alert, in the middle of the screen.
    const std::string tree = ui::ViewDump::dump(*alertWindow);
    const size_t line = tree.find("id=\"alert\"");
    ASSERT_NE(line, std::string::npos) << tree;
    const size_t start = tree.rfind('\n', line) + 1;
    double x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(tree.c_str() + start, " View frame=(%lf,%lf,%lf,%lf)", &x, &y, &width, &height), 4)
        << tree.substr(start, line - start);
    EXPECT_EQ(width, ui::AlertView::kWidth);
    EXPECT_EQ(x, (screen.width() - width) / 2);
    EXPECT_NEAR(y + height / 2, screen.midY(), 0.5);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + height, screen.height());
    // Its texts are whole: each of its labels fits its text in the box.
    for (const auto& view :
         driver->findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v); }))
        if (view->window() == alertWindow) {
            auto label = std::static_pointer_cast<ui::Label>(view);
            const ui::Rect frame = label->convertRectToView(label->bounds(), nullptr);
            EXPECT_GE(frame.x(), x) << label->text();
            EXPECT_LE(frame.maxX(), x + width) << label->text();
            EXPECT_LE(label->sizeThatFits({frame.width(), ui::kUnbounded}).height, frame.height())
                << label->text();
        }
    screenshot(std::string("workout-not-saved-") + GetParam().name);
    ASSERT_TRUE(driver->tap(driver->findByText(alert->buttonTitleAtIndex(alert->cancelButtonIndex()))));
    runFor(1);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NotSavedAlertHomeTest,
    ::testing::Values(NotSavedPicture{"phone_en", device::DeviceProfile::phone(), "en"},
                      NotSavedPicture{"phone_de", device::DeviceProfile::phone(), "de"},
                      NotSavedPicture{"tablet_en", device::DeviceProfile::tablet(), "en"},
                      NotSavedPicture{"tablet_de", device::DeviceProfile::tablet(), "de"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutcomeHomeTest, aWorkoutOnAReadOnlyStoreFileIsToldAndLeavesTheFileAsItWas) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    ASSERT_NO_FATAL_FAILURE(relaunchOnReadOnlyStore());
    sdk::RewardsService::shared().reset();
    const std::string bytes = fileBytes();
    const int syncs = delegate->syncSessionsCount();

    ASSERT_NO_FATAL_FAILURE(trainDayOne());
    expectToldAndNothingElse(syncs);
    EXPECT_EQ(fileBytes(), bytes);
    ::chmod(delegate->storePath().c_str(), 0644);
}

TEST_F(OutcomeHomeTest, aTutorialThatCannotBeMarkedAsShownStillLetsTheTrainingStart) {
    placeUser(kLevel, 0);
    ASSERT_FALSE(user().tutorialShown());
    ASSERT_NO_FATAL_FAILURE(relaunchOnReadOnlyStore());

    tapStartTraining();
    ASSERT_TRUE(home->tutorialController());
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);
    EXPECT_FALSE(home->tutorialController());
    ASSERT_TRUE(home->workoutController());
    EXPECT_EQ(home->workoutController()->trainingsDay().day(), 1);
    // Only the flag is lost: the tutorial comes once more at the next training.
    EXPECT_FALSE(user().tutorialShown());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    EXPECT_EQ(home->workoutController()->workout()->totalRepetitions(), 3);
    stopAndSave();
    EXPECT_FALSE(summaryShown);
    EXPECT_TRUE(driver->findByText("Workout Not Saved"));
    ::chmod(delegate->storePath().c_str(), 0644);
}

TEST_F(OutcomeHomeTest, theEndOfTheApplicationStoresTheWorkoutInProgressAndLeavesOneFile) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    ASSERT_NO_FATAL_FAILURE(startDay());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));

    device::Application::shared().terminate();
    // The store's journal is in the file: the file alone can be copied.
    EXPECT_FALSE(std::filesystem::exists(delegate->storePath() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(delegate->storePath() + "-shm"));
    EXPECT_FALSE(home->isWorkoutActive());
    ASSERT_EQ(workoutsStored(), 1u);
    auto stored = database().workoutsForUser(user()).front();
    EXPECT_EQ(stored.totalRepetitions(), 3);
    EXPECT_EQ(stored.trainingsDay().day(), 1);
    EXPECT_FALSE(delegate->notStored());
}

TEST_F(OutcomeHomeTest, theEndOfTheApplicationOnTheSummaryMovesThePlanAsClosingItWould) {
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    ASSERT_NO_FATAL_FAILURE(startDay());
    ASSERT_NO_FATAL_FAILURE(doSitUps(3));
    ASSERT_NO_FATAL_FAILURE(doSitUps(4));
    slideStopAndSave();
    runFor(2);
    // Stop & Save stored the workout before its summary came.
    ASSERT_TRUE(summary());
    EXPECT_EQ(workoutsStored(), 1u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);

    device::Application::shared().terminate();
    EXPECT_EQ(workoutsStored(), 1u);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 1);
}

TEST_F(OutcomeHomeTest, theCrossPromotionFollowsThe2ndAnd7thStoredWorkoutWhenTheServerAllowsIt) {
    struct Case {
        int storedBefore;
        bool serverAllows;
        bool promoted;
    };
    const Case cases[] = {{1, true, true}, {2, true, false}, {6, true, true}, {1, false, false}};
    auto u = user();
    u.setTutorialShown(true);
    placeUser(kLevel, 0);
    const core::Date longAgo(1500000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedBefore << " stored, server " << c.serverAllows);
        for (const auto& w : database().workoutsForUser(user()))
            ASSERT_TRUE(delegate->managedObjectContext()->deleteObject(w.object()));
        for (int i = 0; i < c.storedBefore; ++i)
            ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(
                FakeWorkout::make(longAgo.addingTimeInterval(i * 3600), {{9, 9}}), user(),
                TrainingsDayEntity()));
        ASSERT_TRUE(database().save());
        settings()->setEnableCrossPromoScreen(c.serverAllows);

        ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
        runFor(1);
        doSitUps(3);
        stopAndSave();
        ASSERT_EQ(workoutsStored(), static_cast<size_t>(c.storedBefore + 1));
        auto promo = std::dynamic_pointer_cast<CrossPromoViewController>(presented());
        EXPECT_EQ(promo != nullptr, c.promoted);
        // The screen instead of the praise.
        EXPECT_EQ(messageShown(), !c.promoted);
        if (promo) {
            EXPECT_TRUE(promo->showCloseIcon());
            EXPECT_EQ(promo->caller(), "MainViewController");
            ASSERT_TRUE(driver->tap(promo->closeButton()));
        }
        runFor(4);
        EXPECT_FALSE(presented());
    }
}

TEST_F(OutcomeHomeTest, theAnalyticsFileHoldsTheRoadOfAWorkout) {
    home->showLevelChooser();
    runFor(1);
    chooseLevel(1);
    // The short level of the test, to train it quickly.
    placeUser(kLevel, 0);
    startDay();
    doSitUps(3);
    doSitUps(4);
    stopAndSave();
    ASSERT_EQ(workoutsStored(), 1u);
    // The first workout of the level asks for the reminder; the questions are answered.
    ASSERT_TRUE(driver->tap(driver->findByText("No")));
    runFor(1);
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    runFor(1);

    std::vector<std::string> road;
    core::Value started;
    core::Value selected;
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath());
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        auto record = core::Json::parse(line);
        ASSERT_TRUE(record) << line;
        const std::string name =
            (*record)["type"].stringOr("") == "pageView" ? "(page view)" : (*record)["name"].stringOr("");
        road.push_back(name);
        if (name == "SportSession.Started") started = (*record)["parameters"];
        if (name == "TrainingsPlan.Selected") selected = (*record)["parameters"];
    }
    // Launch, level chooser (with its page view), the workout screen's page view, the end.
    const std::vector<std::string> expected = {
        "App.Started",          "(page view)", "TrainingsPlan.Selected",
        "SportSession.Started", "(page view)", "SportSession.Finished"};
    auto next = road.begin();
    for (const auto& event : expected) {
        next = std::find(next, road.end(), event);
        ASSERT_NE(next, road.end()) << event << " missing or out of order";
        ++next;
    }
    EXPECT_EQ(started,
              core::Value(core::Dictionary{
                  {"SportType", 64}, {"SportSessionType", "TrainingsPlan"}, {"VoiceFeedback", true}}));
    EXPECT_EQ(selected, core::Value(core::Dictionary{{"TrainingsPlan", "Vorar"}, {"Level", 1}}));
}

} // namespace
