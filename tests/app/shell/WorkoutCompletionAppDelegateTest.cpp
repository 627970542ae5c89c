// After a workout: logging it (and the sync five seconds later), and the training reminder.
#include "AppDelegateFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/settings/RizareSettings.h"
#include "common/DateUtils.h"
#include "sdk/RewardsService.h"

#include <algorithm>

namespace {

// A set with a fixed target of 10 repetitions, a 60 s pause and a 30 s duration, so that a test
// varies nothing but `done`.
struct DoneSet : LoggableSet {
    int done = 0;
    int repetitions() const override { return 10; }
    int actualRepetitions() const override { return done; }
    int pauseSeconds() const override { return 60; }
    int actualPauseSeconds() const override { return 60; }
    double duration() const override { return 30; }
    // Reaching the target exactly counts as passed: 10, 12 and 15 pass, 5 fails.
    bool failed() const override { return done < 10; }
};

// A finished workout whose totals are computed from `sets` on each call, so they stay right
// however the list is filled. `failed()` is false even when one of the sets reports a failure.
struct DoneWorkout : LoggableWorkout {
    core::Date start = core::Date::now();
    std::vector<std::shared_ptr<const LoggableSet>> sets;
    int type() const override { return kRizareDefaultWorkoutType; }
    std::optional<core::Date> startDate() const override { return start; }
    int totalRepetitions() const override {
        // Adds what was done, not the targets: sets of 12, 15 and 10 give 37, where the targets
        // would give 30.
        int sum = 0;
        for (const auto& s : sets)
            sum += s->actualRepetitions();
        return sum;
    }
    double totalDuration() const override { return 30.0 * sets.size(); }
    double totalPause() const override { return 60.0 * sets.size(); }
    bool failed() const override { return false; }
    // One calorie per repetition whatever the weight, which keeps the value predictable.
    int totalWorkoutAndPauseCaloriesForWeight(float) const override { return totalRepetitions(); }
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override { return sets; }

    // Makes one set per number, in the given order; an empty list gives a workout without sets,
    // whose totals are all 0.
    static std::shared_ptr<DoneWorkout> of(std::vector<int> repetitions) {
        auto w = std::make_shared<DoneWorkout>();
        for (int r : repetitions) {
            auto s = std::make_shared<DoneSet>();
            s->done = r;
            w->sets.push_back(s);
        }
        return w;
    }
};

class WorkoutCompletionTest : public AppDelegateTest {
protected:
    // The application is launched before the manager and its settings are fetched. The reminder
    // then starts without a time and switched off, so a test can tell that scheduling itself
    // supplied the time and the switch. The rewards service is emptied so that `loggedActions()`
    // holds nothing from before the test.
    void SetUp() override {
        AppDelegateTest::SetUp();
        launch();
        manager = FrameworkManager::sharedFrameworkManager();
        settings = manager->settings();
        settings->setTrainingReminderTime(std::nullopt);
        settings->setEnableTrainingReminder(false);
        sdk::RewardsService::shared().reset();
    }
    UserEntity user() const { return manager->currentUserEntity(); }
    // A copy of the list at the time of the call: fetch it again after each change to the
    // reminders.
    static std::vector<device::LocalNotification> scheduled() {
        return device::Application::shared().scheduledLocalNotifications();
    }

    std::shared_ptr<FrameworkManager> manager;
    std::shared_ptr<RizareSettings> settings;
};

TEST_F(WorkoutCompletionTest, loggingStoresTheWorkoutAndStartsTheSyncFiveSecondsLater) {
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(DoneWorkout::of({12, 15, 10}), TrainingsDayEntity()));
    auto stored = delegate->database()->workoutsForUser(user());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].totalRepetitions(), 37);
    // Compares the whole list, so a second or different action would fail here too.
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"session_saved"});

    EXPECT_EQ(delegate->syncSessionsCount(), 0);
    runFor(2.0);
    // A second workout within the five seconds starts a second sync of its own.
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(DoneWorkout::of({5}), TrainingsDayEntity()));
    // Now 4.9 s after the first workout, just short of its sync.
    runFor(2.9);
    EXPECT_EQ(delegate->syncSessionsCount(), 0);
    // At 5.1 s the first sync has started. Had the second workout restarted the wait, the count
    // would still be 0.
    runFor(0.2);
    EXPECT_EQ(delegate->syncSessionsCount(), 1);
    // At 7.1 s the second workout, logged at 2 s, has had its five seconds as well. A sync shared
    // by both would leave the count at 1.
    runFor(2.0);
    EXPECT_EQ(delegate->syncSessionsCount(), 2);
    EXPECT_EQ(delegate->database()->workoutsForUser(user()).size(), 2u);
}

TEST_F(WorkoutCompletionTest, reminderFiresOnTheNextTrainingDayAtTheReminderTime) {
    UserEntity current = user();
    // The 7:30 here must not show up in the fire date: the next training gives only the day, the
    // settings give the time.
    current.setNextTraining(DateUtils::dateWithYearMonthDayHourMinuteSecond(2031, 3, 12, 7, 30, 0));
    delegate->setNextTrainingReminder();

    auto reminders = scheduled();
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].fireDate, DateUtils::dateWithYearMonthDayHourMinuteSecond(2031, 3, 12, 18, 0, 0));
    EXPECT_EQ(reminders[0].alertBody, "Your next training is due!");
    EXPECT_EQ(reminders[0].alertAction, "Open");
    EXPECT_EQ(reminders[0].soundName, device::kDefaultNotificationSoundName);
    EXPECT_FALSE(reminders[0].timeZone.empty());
    ASSERT_EQ(reminders[0].userInfo.size(), 1u);
    EXPECT_EQ(reminders[0].userInfo.at(kNextTrainingReminderKey), core::Value(LocalizedExercisePlural()));
    // The default time is kept, and scheduling switches the reminder on.
    EXPECT_EQ(DateUtils::hour(settings->trainingReminderTime()), 18);
    EXPECT_EQ(DateUtils::minute(settings->trainingReminderTime()), 0);
    EXPECT_TRUE(settings->enableTrainingReminder());

    // A later call moves the one reminder to the new day and keeps the chosen time.
    settings->setTrainingReminderTime(DateUtils::dateWithYearMonthDayHourMinuteSecond(2030, 1, 1, 6, 45, 0));
    // Midnight on the 15th combined with the stored 6:45 gives the 15th at 6:45; the year, month
    // and day of the stored time play no part.
    current.setNextTraining(DateUtils::dateWithYearMonthDayHourMinuteSecond(2031, 3, 15, 0, 0, 0));
    delegate->setNextTrainingReminder();
    reminders = scheduled();
    // Still one, so the reminder for the 12th was replaced rather than joined by another.
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].fireDate, DateUtils::dateWithYearMonthDayHourMinuteSecond(2031, 3, 15, 6, 45, 0));

    // Without a next training the old reminder goes and none comes.
    current.setNextTraining(std::nullopt);
    delegate->setNextTrainingReminder();
    EXPECT_TRUE(scheduled().empty());
}

TEST_F(WorkoutCompletionTest, clearingFindsTheReminderByItsKeyWhateverTheLanguageItWasMadeIn) {
    device::LocalNotification other;
    other.fireDate = DateUtils::dateWithYearMonthDayHourMinuteSecond(2031, 3, 12, 9, 0, 0);
    other.alertBody = "something else";
    other.userInfo["kind"] = core::Value("other");
    device::LocalNotification german = other;
    german.alertBody = "Dein nächstes Training ist fällig!";
    // Assigning a new map drops the copied "kind" entry, leaving the reminder key alone. Its value
    // is deliberately a text of another language, so a search by value or by alert body would miss
    // it.
    german.userInfo = {{kNextTrainingReminderKey, core::Value("Sit-ups auf Deutsch")}};
    device::Application::shared().scheduleLocalNotification(other);
    device::Application::shared().scheduleLocalNotification(german);

    delegate->clearNextTrainingReminder();
    auto left = scheduled();
    // The unrelated notification has to survive, so clearing may not simply cancel everything.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].alertBody, "something else");
}

} // namespace

namespace {

TEST_F(WorkoutCompletionTest, levelProgressIsTheCurrentUsersOnceHeHasALevel) {
    // Without a level there is no progress at all, rather than one filled with zeros.
    EXPECT_FALSE(delegate->currentLevelProgres());
    UserEntity current = user();
    current.setTrainingsPlanLevel(2);
    current.setLastCompletedTrainingsPlanDay(3);
    std::optional<LevelProgress> progress = delegate->currentLevelProgres();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->level(), 2u);
    EXPECT_EQ(progress->trainingsDay(), 3);
    // Guards the choice of day 3: the plan must have days beyond it for this to be a level in
    // progress.
    EXPECT_GT(progress->trainingsDaysTotal(), 3);
    EXPECT_EQ(progress->trainingsDaysTotal(),
              static_cast<int>(delegate->database()->trainingsPlanForLevel(2).days().size()));
}

} // namespace
