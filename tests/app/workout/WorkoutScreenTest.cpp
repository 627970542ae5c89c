// The workout screen driven by synthetic sit-up traces on the manual clock: count-downs,
// counting, pauses, the record count-down and Stop & Save.
#include "WorkoutScreenFixture.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/FixedWidthDigitsCounterView.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/TrainingViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "common/DateUtils.h"
#include "device/Application.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>
#include <map>

namespace {

using workout_test::WorkoutScreenTest;

bool shows(const std::shared_ptr<ui::View>& view) {
    return view && !view->isHidden() && view->alpha() > 0.01;
}

// What the counting area shows after one repetition of the set near the record.
struct RecordRow {
    bool countdownLook = false;
    std::string value;
    std::string crack; // image of the crack overlay while it shows
};

class WorkoutFlowTest : public WorkoutScreenTest {
protected:
    std::shared_ptr<RizareSet> set(size_t i) const { return screen->workout()->sets().at(i); }
    bool detectionSuppressed() const { return ZVRizareModule::sharedZVRizareModule()->suppressMotions(); }
    void stopAndSave() {
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
    }
    std::shared_ptr<SessionSummaryViewController> summary() const {
        return std::dynamic_pointer_cast<SessionSummaryViewController>(window->topViewController());
    }
};

TEST_F(WorkoutFlowTest, PlanDayIsCountedSetBySetAndEndsInTheSummary) {
    storeRecord(20);
    auto training = TrainingViewController::loadFromNib();
    training->setTrainingsDay(planDay({{6, 10}, {22, 0}}));
    present(training);
    auto workout = screen->workout();
    ASSERT_TRUE(workout);
    ASSERT_EQ(workout->sets().size(), 2u);
    EXPECT_EQ(workout->personalRecord(), 20);
    EXPECT_TRUE(set(0)->autoStop());
    EXPECT_FALSE(set(1)->autoStop());
    EXPECT_TRUE(detectionSuppressed());
    EXPECT_EQ(window->interfaceOrientation() == 3 || window->interfaceOrientation() == 4, true);

    // A second after appearing the count-down begins; nothing can be counted during it.
    runFor(0.6);
    EXPECT_EQ(screen->subtitle2Label()->text(), "GET READY");
    EXPECT_TRUE(shows(screen->subtitle2Label()));
    EXPECT_EQ(screen->numberOfRizaresView()->secondsOrCount(), 5);
    EXPECT_EQ(screen->state(), 0);
    EXPECT_EQ(phrases, (std::vector<std::string>{"getReady"}));
    const double countdownStart = elapsed();
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 6));
    EXPECT_NEAR(elapsed() - countdownStart, 5.0, 0.06);
    EXPECT_EQ(phrases, (std::vector<std::string>{"getReady", "#3", "#2", "#1", "go", "6 sitUps toGo0"}));

    // Set 1: the big number counts down to the target; then the pause look.
    EXPECT_FALSE(detectionSuppressed());
    EXPECT_EQ(screen->numberOfRizaresView()->secondsOrCount(), 6);
    EXPECT_EQ(screen->subtitle1Label()->text(), "SIT-UPS");
    EXPECT_TRUE(shows(screen->subtitle2Label()));
    EXPECT_EQ(screen->subtitle2Label()->text(), "TO GO");
    double trace = sitUps(6);
    ASSERT_TRUE(runUntil([&] { return screen->state() == 1; }, trace + 1));
    lieStill();
    const double pauseStart = elapsed();
    EXPECT_EQ(set(0)->actualRepetitions(), 6);
    EXPECT_TRUE(set(0)->completed());
    EXPECT_TRUE(detectionSuppressed());
    runFor(0.8);
    EXPECT_EQ(screen->counterBackgroundView()->backgroundColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(screen->numberOfRizaresView()->mode(), 2);
    EXPECT_EQ(screen->numberOfRizaresView()->secondsOrCount(), 9);
    EXPECT_EQ(screen->subtitle2Label()->text(), "PAUSE");
    EXPECT_TRUE(shows(screen->skipPauseLabel()));
    EXPECT_FALSE(shows(screen->pauseLabel()));

    // 6 s before the planned end the count-down of the next set takes over.
    ASSERT_TRUE(runUntil([&] { return screen->isCountingDown(); }, 6));
    EXPECT_NEAR(elapsed() - pauseStart, 4.0, 0.1);
    EXPECT_EQ(screen->subtitle2Label()->text(), "GET READY");
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 6));
    EXPECT_NEAR(elapsed() - pauseStart, 9.0, 0.1);
    EXPECT_EQ(workout->currentSet(), set(1));

    // Set 2 goes past the record of 20: the caption counts what is left to beat it, the crack
    // grows every five repetitions, and the record look follows the count once it is beaten.
    std::map<int, RecordRow> rows;
    core::Observation watch = core::NotificationCenter::defaultCenter().addObserver(
        RizareWorkoutDidChangeNotification, nullptr, [&](const core::Notification&) {
            auto current = workout->currentSet();
            if (current != set(1) || current->actualRepetitions() == 0) return;
            auto image = screen->cracksView()->image();
            rows[current->actualRepetitions()] = {
                screen->recordCountDownVisible(), screen->personalRecordValueLabel()->text(),
                shows(screen->cracksView()) && image ? image->name() : std::string()};
        });
    device::AudioOutput::clearPlayedClips();
    phrases.clear();
    trace = sitUps(22);
    ASSERT_TRUE(runUntil([&] { return set(1)->actualRepetitions() == 12; }, trace + 1));
    runFor(0.5);
    writePNG("Workout-phone-record");
    ASSERT_TRUE(runUntil([&] { return set(1)->actualRepetitions() == 22; }, trace + 1));
    runFor(1.0);
    lieStill();
    watch.reset();
    const std::map<int, RecordRow> expected{
        {1, {true, "20", "workout_bg_crack_1"}},   {5, {true, "16", "workout_bg_crack_1"}},
        {6, {true, "15", "workout_bg_crack_2"}},   {11, {true, "10", "workout_bg_crack_3"}},
        {16, {true, "5", "workout_bg_crack_4"}},   {20, {true, "1", "workout_bg_crack_4"}},
        {21, {false, "21", "workout_bg_crack_5"}}, {22, {false, "22", "workout_bg_crack_5"}},
    };
    for (const auto& [done, row] : expected) {
        SCOPED_TRACE(done);
        ASSERT_TRUE(rows.count(done));
        EXPECT_EQ(rows[done].countdownLook, row.countdownLook);
        EXPECT_EQ(rows[done].value, row.value);
        EXPECT_EQ(rows[done].crack, row.crack);
    }
    EXPECT_EQ(timesPlayed("beep.mp3"), 22);
    for (const char* crack : {"crack1.mp3", "crack2.mp3", "crack3.mp3", "crack4.mp3", "crack5.mp3"})
        EXPECT_EQ(timesPlayed(crack), 1) << crack;
    EXPECT_EQ(timesPlayed("completed.mp3"), 1);
    EXPECT_EQ(screen->subtitle2Label()->text(), "TRAINING COMPLETED");
    EXPECT_TRUE(shows(screen->subtitle2Label()));
    EXPECT_EQ(screen->numberOfRizaresView()->secondsOrCount(), 0);
    EXPECT_EQ(workout->personalRecord(), 22);
    // Near the record only the distance to it is spoken.
    std::vector<std::string> spoken;
    std::copy_if(phrases.begin(), phrases.end(), std::back_inserter(spoken),
                 [](const std::string& p) { return p.rfind("push", 0) != 0; });
    EXPECT_EQ(spoken, (std::vector<std::string>{"20 sitUps toBeatRecord", "10 sitUps toBeatRecord"}));

    // Stop & Save: the summary shows the new record, the sets and the time of the workout.
    const double duration = workout->totalDuration() + workout->totalPause();
    ui::AutomationDriver driver(window);
    ui::Point middle = driver.centerOf(*screen->unlockSliderView());
    driver.drag({middle.x - 150, middle.y}, {middle.x + 150, middle.y});
    EXPECT_FALSE(ZVRizareModule::sharedZVRizareModule()->motionDetector());
    runFor(2.0);
    auto shown = summary();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isNewRecord());
    EXPECT_EQ(shown->sessionSummaryLabel()->text(), "NEW RECORD!");
    EXPECT_EQ(shown->numberOfExercisesLabel()->text(), "22");
    EXPECT_EQ(shown->sessionDetailsLine1Label()->text(), "Previous Record");
    EXPECT_EQ(shown->sessionDetailsLine1ValueLabel()->text(), "20");
    EXPECT_EQ(shown->sessionDetailsLine2ValueLabel()->text(), "6 - 22");
    // Six and twenty-two sit-ups 2.5 s apart, and the four seconds of pause before the
    // count-down took over.
    EXPECT_NEAR(duration, 5 * 2.5 + 21 * 2.5 + 4, 0.5);
    EXPECT_EQ(shown->sessionDetailsLine3ValueLabel()->text(), DateUtils::formatDurationAsHhMmSs(duration));
    EXPECT_EQ(timesPlayed("summary.mp3"), 1);
    EXPECT_EQ(window->interfaceOrientation(), 1);
    EXPECT_EQ(dismissals, 0);

    // Closing the summary closes the workout screen and hands back to the caller once.
    ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("close")));
    runFor(1.0);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(WorkoutFlowTest, WorkoutWithoutRepetitionsClosesAtOnce) {
    present(WorkoutViewController::loadFromNib());
    runFor(2.0);
    ASSERT_TRUE(screen->isCountingDown());
    stopAndSave();
    EXPECT_FALSE(screen->isCountingDown());
    EXPECT_FALSE(summary());
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(ZVRizareModule::sharedZVRizareModule()->motionDetector());
    // The count-down does not go on speaking for a screen that is gone.
    phrases.clear();
    runFor(10);
    EXPECT_TRUE(phrases.empty());
}

TEST_F(WorkoutFlowTest, FreeTrainingPausesAfterTheLastRepetitionUntilTapped) {
    present(WorkoutViewController::loadFromNib());
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 7));
    EXPECT_EQ(screen->setsCountView() != nullptr, true);
    EXPECT_FALSE(shows(screen->subtitle2Label()));
    double trace = sitUps(3);
    ASSERT_TRUE(runUntil([&] { return set(0)->actualRepetitions() == 3; }, trace + 1));
    EXPECT_EQ(screen->numberOfRizaresView()->secondsOrCount(), 3);
    const double lastRepetition = elapsed();
    ASSERT_TRUE(runUntil([&] { return screen->state() == 1; }, 10));
    EXPECT_NEAR(elapsed() - lastRepetition, 7.0, 0.1);
    lieStill();

    // The pause counts up under "PAUSE" until the user taps.
    runFor(30.5);
    EXPECT_TRUE(shows(screen->pauseLabel()));
    EXPECT_TRUE(shows(screen->pauseCounterView()));
    EXPECT_FALSE(shows(screen->numberOfRizaresView()));
    EXPECT_EQ(screen->pauseCounterView()->secondsOrCount(), 30);
    EXPECT_FALSE(screen->isCountingDown());
    writePNG("Workout-phone-freepause");
    screen->count(nullptr);
    EXPECT_TRUE(screen->isCountingDown());
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 6));
    EXPECT_EQ(screen->workout()->currentSet(), set(1));
    // A tap outside a pause counts nothing for sit-ups.
    screen->count(nullptr);
    EXPECT_EQ(screen->workout()->totalRepetitions(), 3);
}

// How a planned pause hands over to the next set: the count-down takes over 6 s before its
// end, at once for shorter pauses, and a set without a pause goes straight into it.
TEST_F(WorkoutFlowTest, PauseHandsOverToTheNextSetsCountDown) {
    struct Case {
        int pause;
        double countdownAfter; // seconds from the end of the set
    };
    for (Case c : {Case{60, 54}, Case{6, 0}, Case{4, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.pause);
        auto training = TrainingViewController::loadFromNib();
        training->setTrainingsDay(planDay({{1, c.pause}, {1, 0}}));
        present(training);
        ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 7));
        double trace = sitUps(1);
        ASSERT_TRUE(runUntil([&] { return set(0)->completed(); }, trace + 1));
        lieStill();
        const double end = elapsed();
        ASSERT_TRUE(runUntil([&] { return screen->isCountingDown(); }, 70));
        EXPECT_NEAR(elapsed() - end, c.countdownAfter, 0.1);
        EXPECT_EQ(screen->state(), 1);
        ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 6));
        EXPECT_NEAR(elapsed() - end, c.countdownAfter + 5, 0.1);
        EXPECT_EQ(screen->workout()->currentSet(), set(1));
        EXPECT_TRUE(set(1)->isActive());

        stopAndSave();
        runFor(1.0);
        home->dismissViewControllerAnimated(false);
        window->setHidden(true);
        screen.reset();
        runFor(1.0);
    }
}

TEST_F(WorkoutFlowTest, ThirdTapOnStopAndSaveExplainsTheSwipe) {
    present(WorkoutViewController::loadFromNib());
    ui::AutomationDriver driver(window);
    for (int tap = 1; tap <= 4; ++tap) {
        ASSERT_TRUE(driver.tap(screen->unlockSliderView()));
        runFor(0.5);
        EXPECT_EQ(driver.findByText("Slide to save session") != nullptr, tap == 3) << tap;
        if (auto ok = driver.findByText("OK")) driver.tap(ok);
        runFor(0.5);
    }
    EXPECT_EQ(dismissals, 0);
}

TEST_F(WorkoutFlowTest, ScreenGoneWithoutStopAndSaveLeavesNothingRunning) {
    present(WorkoutViewController::loadFromNib());
    runFor(3.0);
    ASSERT_TRUE(screen->isCountingDown());
    home->dismissViewControllerAnimated(false);
    screen.reset();
    EXPECT_FALSE(ZVRizareModule::sharedZVRizareModule()->motionDetector());
    phrases.clear();
    runFor(10);
    EXPECT_TRUE(phrases.empty());
}

TEST_F(WorkoutFlowTest, TurnsBetweenTheLandscapesAndKeepsTheDeviceAwake) {
    present(WorkoutViewController::loadFromNib());
    EXPECT_TRUE(device::Application::shared().isIdleTimerDisabled());
    EXPECT_TRUE(ui::StatusBar::isHidden());
    const int from = window->interfaceOrientation();
    const int other = from == 3 ? 4 : 3;
    ASSERT_TRUE(window->rotateToInterfaceOrientation(other));
    EXPECT_EQ(ZVRizareModule::sharedZVRizareModule()->interfaceOrientation(), other);
    EXPECT_FALSE(window->rotateToInterfaceOrientation(1));
    EXPECT_DOUBLE_EQ(screen->centerContentView()->frame().width(), 480);

    core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                   screen->unlockSliderView().get());
    runFor(1.0);
    EXPECT_FALSE(device::Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(ui::StatusBar::isHidden());
    EXPECT_EQ(window->interfaceOrientation(), 1);
}

// The count-down is heard: its phrases reach the speaker as clips of the current voice.
TEST_F(WorkoutFlowTest, CountDownIsSpokenInTheCurrentVoice) {
    ASSERT_TRUE(db->initializeVoices());
    // A voice-feedback module that sees the voices of this store.
    VoiceFeedbackModule::resetSharedInstance();
    auto speech = VoiceFeedbackModule::sharedVoiceFeedbackModule();
    speech->setSettings(manager->settings());
    present(WorkoutViewController::loadFromNib());
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 7));
    // Clips end on the test's clock, which moves on only once the speech worker that starts
    // the next one is done.
    auto queue = speech->sayOperationQueue();
    ASSERT_TRUE(loop().runUntil([&] { return queue->operationCount() == 0; }, 600));
    std::vector<std::string> words;
    for (const auto& clip : device::AudioOutput::playedClips()) {
        std::filesystem::path path(clip.path);
        if (path.parent_path().filename() == "en1") words.push_back(path.stem().string());
    }
    EXPECT_EQ(words, (std::vector<std::string>{"getReady", "3", "2", "1", "go"}));
    VoiceFeedbackModule::resetSharedInstance();
}

TEST_F(WorkoutFlowTest, SoundButtonSwitchesVoiceFeedback) {
    present(WorkoutViewController::loadFromNib());
    auto item = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->image()->name(), "navbar_icon_sound");
    screen->soundButtonPressed(nullptr);
    EXPECT_FALSE(manager->settings()->vfbEnabled());
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem()->image()->name(), "navbar_icon_sound_off");
    // Without voice feedback repetitions do not beep.
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 7));
    device::AudioOutput::clearPlayedClips();
    double trace = sitUps(2);
    ASSERT_TRUE(runUntil([&] { return screen->workout()->totalRepetitions() == 2; }, trace + 1));
    EXPECT_EQ(timesPlayed("beep.mp3"), 0);
    screen->soundButtonPressed(nullptr);
    EXPECT_TRUE(manager->settings()->vfbEnabled());
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem()->image()->name(), "navbar_icon_sound");
}

} // namespace
