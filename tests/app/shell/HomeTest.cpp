// The Workout home screen: its level panel and next-training panel after a level is chosen,
// their refresh at the ends of a level, the message panel and the restart question.
#include "HomeFixture.h"

#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/TrainingSettingsViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "common/StringUtils.h"
#include "core/Format.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "host/WindowInput.h"
#include "ui/ActionSheet.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/TableView.h"

#include <cmath>

namespace {

// A fresh store gives the user level 0, which counts as no level chosen, so START TRAINING has to
// bring the chooser instead of a workout. The test walks that path and then reads each panel
// against level 1 with nothing completed.
TEST_F(HomeTest, firstLaunchChoosesLevelOneAndShowsItsFirstDay) {
    ASSERT_EQ(user().trainingsPlanLevel(), 0);
    EXPECT_EQ(home->startTrainingButton()->caption(), "START TRAINING");
    EXPECT_EQ(home->startWorkoutButton()->caption(), "SESSION / RECORD");
    EXPECT_FALSE(home->isWorkoutActive());
    EXPECT_EQ(home->preferredInterfaceOrientation(), 1);
    screenshot("home-phone-no-level");

    tapStartTraining();
    ASSERT_TRUE(chooser());
    EXPECT_FALSE(home->isWorkoutActive());
    chooseLevel(1);
    EXPECT_FALSE(presented());

    // Choosing the level sets the level and leaves the completed day at 0, yet a next training is
    // already there, which the panel texts below depend on.
    EXPECT_EQ(user().trainingsPlanLevel(), 1);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
    EXPECT_TRUE(user().nextTraining());
    EXPECT_EQ(home->trainingDayLabel()->text(), "0");
    EXPECT_EQ(home->numberOfTrainingDaysLabel()->text(), "/ 10");
    EXPECT_FLOAT_EQ(home->trainingProgressView()->progress(), 0.0f);
    // The left star carries the number of the user's level and the right one the number of the
    // level after it, here 1 and 2.
    EXPECT_EQ(home->leftStarImageView()->image(), ui::Image::named("star_mainscreen_1"));
    EXPECT_EQ(home->rightStarImageView()->image(), ui::Image::named("star_mainscreen_2"));
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel), "5 - 7 - 5 - 5 - 7");
    // The total is the sum of the sets in the line above: 5 + 7 + 5 + 5 + 7 = 29. The unit comes
    // from the localized plural, so the check doesn't fix the word.
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::totalValueLabel),
              core::format("29 %@", LocalizedExercisePlural()));
    EXPECT_FALSE(nextTrainingText(&NextTrainingViewController::nextTrainingValueLabel).empty());
    EXPECT_EQ(home->personalRecordValueLabel()->text(), "0");
    screenshot("home-phone-level-1");
}

TEST_F(HomeTest, panelsFollowTheUserThroughTheLevel) {
    // Standing at day 0 first fills the next-training texts. The empty strings expected after the
    // move to day 10 then show that old texts are cleared, not merely that they were never set.
    placeUser(1, 0);
    // A level's last day is done: no next day, a full bar.
    placeUser(1, 10);
    EXPECT_EQ(home->trainingDayLabel()->text(), "10");
    EXPECT_FLOAT_EQ(home->trainingProgressView()->progress(), 1.0f);
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::nextTrainingValueLabel), "");
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel), "");
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::totalValueLabel), "");

    // Mid level, on the last level of the plan: the finish flag stands at the right.
    placeUser(7, 4);
    EXPECT_EQ(home->trainingDayLabel()->text(), "4");
    // The bar shows completed days over the days of the level. The divisor is read from the
    // database, so the check holds for however many days level 7 has, and the cast keeps the
    // division in floating point.
    EXPECT_FLOAT_EQ(home->trainingProgressView()->progress(),
                    4.0f / static_cast<float>(database().trainingsPlanForLevel(7).numberOfDays()));
    EXPECT_EQ(home->leftStarImageView()->image(), ui::Image::named("star_mainscreen_7"));
    EXPECT_EQ(home->rightStarImageView()->image(), ui::Image::named("main_flag_progress"));
    // Day 4 is the last one completed, so the panel must show day 5. The arguments are the day
    // first, then the level.
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel),
              database().trainingsDayInLevel(5, 7).setsAsString());
}

// A plan level with no days makes the progress 0 / 0, which in floating point is NaN unless the
// empty case is handled; the bar must read 0 instead.
TEST_F(HomeTest, aLevelWithoutDaysShowsAnEmptyBar) {
    auto context = delegate->managedObjectContext();
    // The new plan takes the name of the user's own plan and a level above the 7 used as the last
    // one in the test before. No day is added to it, so its day count is 0.
    TrainingsPlanEntity empty(context->insert(TrainingsPlanEntity::kEntityName));
    empty.setName(user().trainingsPlan());
    empty.setLevel(8);
    placeUser(8, 0);
    EXPECT_EQ(home->numberOfTrainingDaysLabel()->text(), "/ 0");
    const float progress = home->trainingProgressView()->progress();
    // NaN is unequal to every number and would fail the next check too; testing for it first makes
    // the cause plain in the failure.
    EXPECT_FALSE(std::isnan(progress));
    EXPECT_FLOAT_EQ(progress, 0.0f);
    EXPECT_EQ(nextTrainingText(&NextTrainingViewController::setsValueLabel), "");
}

TEST_F(HomeTest, theMessageTakesTheNextTrainingsPlaceForThreeSeconds) {
    placeUser(1, 2);
    int completions = 0;
    home->showMessageWithTitleCompletion("Press 'Start Training' to retry.", "TITLE", [&] { ++completions; });
    // The waits add up around the three seconds: 0.6 + 2.3 = 2.9 s with no completion yet, then
    // 0.2 more makes 3.1 s with exactly one.
    runFor(0.6);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(home->messageController()->titleLabel()->text(), "TITLE");
    EXPECT_EQ(home->messageController()->textLabel()->text(), "Press 'Start Training' to retry.");
    screenshot("home-phone-message");
    runFor(2.3);
    EXPECT_EQ(completions, 0);
    runFor(0.2);
    EXPECT_EQ(completions, 1);
    home->showNextTraining();
    runFor(0.6);
    // messageShown() needs the message visible and the next training hidden, so it would also be
    // false with both hidden. The line after it rules that out.
    EXPECT_FALSE(messageShown());
    EXPECT_FALSE(home->nextTrainingController()->view()->isHidden());
}

TEST_F(HomeTest, theNextTrainingPanelOpensTheTrainingSettings) {
    placeUser(1, 2);
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("training settings")));
    runFor(1);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    // The settings page is looked for at the bottom of the navigation stack, as its root page.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<TrainingSettingsViewController>(navigation->viewControllers().front()));
}

TEST_F(HomeTest, aFinishedSyncWithoutALevelBringsTheChooser) {
    core::NotificationCenter::defaultCenter().post(WorkoutSyncDidFinishNotification);
    runFor(1);
    // Nothing was tapped: the notification alone presents the chooser, because the user still has
    // level 0.
    EXPECT_TRUE(chooser());
    chooseLevel(2);
    EXPECT_EQ(user().trainingsPlanLevel(), 2);
    // With a level, a finished sync only refreshes.
    core::NotificationCenter::defaultCenter().post(WorkoutSyncDidFinishNotification);
    runFor(1);
    // presented() covers whatever stands over the window, so this rules out other screens as well
    // as the chooser.
    EXPECT_FALSE(presented());
}

// After the last day of a level, START TRAINING asks whether to restart, whether or not the
// store records the level as completed (a day set by hand leaves no record).
TEST_F(HomeTest, startTrainingAfterTheLastDayOffersTheRestart) {
    auto seen = user();
    seen.setTutorialShown(true);
    // The unrecorded case must run first: the completion record made in the second pass stays in
    // the store that both passes share.
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded);
        if (recorded) {
            ASSERT_TRUE(
                database().markTrainingsPlanCompleteForUser(database().trainingsPlanForLevel(1), user()));
        }
        placeUser(1, 10);
        // Kept to compare after Cancel, which must leave both the completed day and the next
        // training as they were.
        auto next = user().nextTraining();

        tapStartTraining();
        // The button is searched for anew at each call, since the second START TRAINING puts up
        // the question again after the first was cancelled.
        auto sheetButton = [&](const std::string& title) { return driver->findByText(title); };
        ASSERT_TRUE(sheetButton("Start again"));
        ASSERT_TRUE(driver->tap(sheetButton("Cancel")));
        runFor(1);
        EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 10);
        EXPECT_EQ(user().nextTraining(), next);

        tapStartTraining();
        ASSERT_TRUE(driver->tap(sheetButton("Start again")));
        runFor(1);
        // Restarting sets the completed day back to 0, and the home screen's bar follows even
        // though the workout has opened over it.
        EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
        EXPECT_FLOAT_EQ(home->trainingProgressView()->progress(), 0.0f);
        // The completed level stays recorded for the chooser.
        EXPECT_EQ(database().hasTrainingsPlanBeenCompletedByUser(database().trainingsPlanForLevel(1), user()),
                  recorded);
        // Day 1 opened; ending it before anything is counted changes nothing.
        ASSERT_TRUE(home->workoutController());
        EXPECT_EQ(home->workoutController()->trainingsDay().day(), 1);
        // Ending the workout also prepares the next pass, which taps START TRAINING on the home
        // screen again.
        slideStopAndSave();
        runFor(1);
        EXPECT_FALSE(home->isWorkoutActive());
        EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
    }
}

TEST_F(HomeTest, midLevelStartTrainingOpensTheNextDayAtOnce) {
    auto seen = user();
    seen.setTutorialShown(true);
    placeUser(1, 3);
    tapStartTraining();
    EXPECT_FALSE(driver->findByText("Start again"));
    ASSERT_TRUE(home->workoutController());
    EXPECT_EQ(home->workoutController()->trainingsDay().day(), 4);
    EXPECT_TRUE(home->isWorkoutActive());
    // While a workout is active the home screen hands on the orientation the workout asks for;
    // with none active it answers 1, as the first-launch test checks.
    EXPECT_EQ(home->preferredInterfaceOrientation(),
              home->workoutController()->preferredInterfaceOrientationForPresentation());
    slideStopAndSave();
    runFor(1);
    EXPECT_FALSE(home->isWorkoutActive());
    // Stopping with nothing counted doesn't complete day 4, so the user stays at 3.
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 3);
}

class TallPhoneHomeTest : public HomeTest {
protected:
    // HomeTest::SetUp reads this before it launches, so the screens are built for the tall phone
    // from the start; its TearDown puts the normal phone back.
    device::DeviceProfile profile() const override { return device::DeviceProfile::tallPhone(); }
};

TEST_F(TallPhoneHomeTest, theNextTrainingAndButtonsFillTheTallerScreen) {
    placeUser(2, 3);
    auto container = home->nextTrainingAndButtonsContainer();
    EXPECT_DOUBLE_EQ(container->frame().height(), 275);
    EXPECT_LE(container->frame().maxY(), home->view()->bounds().height());
    screenshot("home-tall-phone-level-2");
}

class TabletHomeTest : public HomeTest {
protected:
    device::DeviceProfile profile() const override { return device::DeviceProfile::tablet(); }
};

TEST_F(TabletHomeTest, theTabletShowsTheSamePanels) {
    placeUser(3, 5);
    auto container = home->nextTrainingAndButtonsContainer();
    EXPECT_DOUBLE_EQ(container->frame().height(), 440);
    // A fixed height alone could still run off the screen, so the lower edge is checked against
    // the home view too.
    EXPECT_LE(container->frame().maxY(), home->view()->bounds().height());
    EXPECT_EQ(home->trainingDayLabel()->text(), "5");
    screenshot("home-tablet-level-3");
    home->showMessageWithTitleCompletion("Press 'Start Training' to retry. You can do it!",
                                         "YOU DIDN'T QUITE MAKE IT!", {});
    // The picture is taken 0.6 s in, well within the three seconds the message stands.
    runFor(0.6);
    screenshot("home-tablet-message");
    // Back to level 0, the state of a first launch, so that START TRAINING brings the chooser and
    // not a workout.
    placeUser(0, 0);
    tapStartTraining();
    ASSERT_TRUE(chooser());
    screenshot("level-chooser-tablet");
}

// On the tablet the restart question is a popover at START TRAINING: Escape goes as a click outside
// it does, which cancels the question, and the user's place stays; on the phone the sheet keeps
// the key until it is answered.
TEST_F(TabletHomeTest, escapeCancelsTheRestartQuestionAsAClickOutsideItsPopover) {
    auto seen = user();
    seen.setTutorialShown(true);
    ASSERT_TRUE(database().markTrainingsPlanCompleteForUser(database().trainingsPlanForLevel(1), user()));
    placeUser(1, 10);
    const auto next = user().nextTraining();
    tapStartTraining();
    ASSERT_TRUE(driver->findByText("Start again"));
    // True here, where the key closes the popover; the phone test below expects false for the same
    // key, with the sheet still up.
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(driver->findByText("Start again")) << driver->dump();
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 10);
    EXPECT_EQ(user().nextTraining(), next);
    // The question was cancelled and not answered with a restart, so no workout may have opened.
    EXPECT_FALSE(home->workoutController());
}

TEST_F(HomeTest, theRestartSheetKeepsEscapeOnThePhone) {
    auto seen = user();
    seen.setTutorialShown(true);
    ASSERT_TRUE(database().markTrainingsPlanCompleteForUser(database().trainingsPlanForLevel(1), user()));
    placeUser(1, 10);
    tapStartTraining();
    ASSERT_TRUE(driver->findByText("Start again"));
    EXPECT_FALSE(host::pressEscape());
    runFor(1);
    EXPECT_TRUE(driver->findByText("Start again"));
    // The sheet must still answer to its own buttons after the ignored key, and Cancel keeps the
    // user at day 10.
    ASSERT_TRUE(driver->tap(driver->findByText("Cancel")));
    runFor(1);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 10);
}

// The training settings opened from the Workout tab, with Escape as the window delivers it on the
// phone and the tablet: the reminder page's Back, then the page's Done.
class TrainingSettingsEscapeHomeTest : public HomeTest, public testing::WithParamInterface<bool> {
protected:
    device::DeviceProfile profile() const override {
        // The parameter picks the device: true is the tablet, false the phone.
        return GetParam() ? device::DeviceProfile::tablet() : device::DeviceProfile::phone();
    }
};

TEST_P(TrainingSettingsEscapeHomeTest, escapeGoesBackFromTheReminderThenIsTheDone) {
    placeUser(1, 2);
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("training settings")));
    runFor(1);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    auto page = std::dynamic_pointer_cast<TrainingSettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // The first row of the reminder section opens the reminder page on the same navigation stack,
    // which gives Escape two steps to undo.
    ASSERT_TRUE(driver->tap(page->reminderSectionTable()->cellForRowAtIndexPath({0, 0})));
    runFor(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ReminderSettingsViewController>(navigation->topViewController()));

    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    // Compared with the page held from before, so Back must uncover that same controller and not a
    // new one.
    EXPECT_EQ(navigation->topViewController(), page) << "Escape is the reminder page's Back";
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(presented()) << "Escape is the page's Done";
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 2);
}

// The name function labels the two runs Tablet and Phone in the test names, in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Devices, TrainingSettingsEscapeHomeTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
