// Starting a training from the home screen: the day's plan training or a free
// training, the question before a completed level is repeated, and the one-time
// tutorial.
#include "app/shell/MainViewController.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/NotSavedAlert.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/workout/TrainingViewController.h"
#include "app/workout/WorkoutViewController.h"
#include "common/FitnessApps.h"
#include "common/ZVAdXHandler.h"
#include "common/ZVLocalization.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "sdk/Analytics.h"
#include "ui/ActionSheet.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Window.h"

// While a workout screen is held in _workoutController, its own preference decides; without one
// the answer is the fixed value 1.
int MainViewController::preferredInterfaceOrientation() const {
    if (_workoutController) return _workoutController->preferredInterfaceOrientationForPresentation();
    return 1;
}

// Takes one of three ways: level 0 opens the level chooser, a finished level asks before it
// restarts, and anything else goes straight to the next day. Without a user, a delegate or a
// database the tap does nothing.
void MainViewController::startTraining(const std::shared_ptr<ui::Object>&) {
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    auto delegate = app();
    if (!user || !delegate || !delegate->database()) return;
    if (user.trainingsPlanLevel() == 0) {
        showLevelChooser();
        return;
    }
    auto& database = *delegate->database();
    auto plan = database.trainingsPlanForLevel(user.trainingsPlanLevel());
    // Compares a day number with the length of the plan: with 30 days, a last completed day of 30
    // means done, while 29 leads on to day 30. A plan that is not found counts as not done, so the
    // day lookup in startNextTrainingsDay has the last word.
    const bool levelDone =
        plan && user.lastCompletedTrainingsPlanDay() == static_cast<int>(plan.numberOfDays());
    // A level whose last day is done but that the store does not record as
    // completed (a day set by hand, or a sync) has no next day either: offer the
    // restart as well, rather than a button that does nothing.
    if (!levelDone) {
        startNextTrainingsDay();
        return;
    }

    auto sheet =
        ui::ActionSheet::create(localized("You have already completed this level. Do you want to restart?",
                                          "You have already completed this level. Do you want to restart?"));
    sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
    // The sheet's button runs after this method has returned, so it holds the home weakly and does
    // nothing once the home is gone.
    auto weak = weakAs<MainViewController>();
    sheet->setDestructiveButtonWithTitle(localized("Start again", "Start (this training plan) again"),
                                         [weak] {
                                             if (auto self = weak.lock()) self->restartLevel();
                                         });
    sheet->addButtonWithTitle(localized("Cancel", "Cancel"));
    // The button's frame is given in its superview's coordinates, so that superview has to be the
    // view passed along with it. A tablet whose button is missing or not in a view falls through
    // to the window, as phones do.
    if (DeviceUtils::isIPad() && _startTrainingButton && _startTrainingButton->superview()) {
        sheet->showFromRect(_startTrainingButton->frame(), _startTrainingButton->superview(), true);
    } else if (auto window = delegate->window()) {
        sheet->showInView(window);
    }
}

// Looks up the day after the last completed one, so a stored 0 gives day 1. It reads the user
// afresh, which lets restartLevel call it right after setting the day back. A day the database
// does not find ends the start silently.
void MainViewController::startNextTrainingsDay() {
    const auto& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    auto delegate = app();
    if (!user || !delegate || !delegate->database()) return;
    auto day = delegate->database()->trainingsDayInLevel(user.lastCompletedTrainingsPlanDay() + 1,
                                                         user.trainingsPlanLevel());
    if (!day) return;
    auto screen = TrainingViewController::loadFromNib();
    screen->setTrainingsDay(day);
    showWorkoutScreen(screen);
}

// Sets the progress back to day 0 with the next training due now, and saves before going on. If
// the save fails, the alert is shown, the progress bar stays as it was and no training starts.
void MainViewController::restartLevel() {
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    auto delegate = app();
    if (!user || !delegate) return;
    user.setLastCompletedTrainingsPlanDay(0);
    user.setNextTraining(core::Date::now());
    if (!delegate->saveContext()) return NotSavedAlert::showForTrainingPlan();
    if (_trainingProgressView) _trainingProgressView->setProgress(0, false);
    startNextTrainingsDay();
}

// A free training: no training day is set on the screen, and by that presentWorkoutScreen logs it
// as "Workout" instead of "TrainingsPlan".
void MainViewController::startWorkout(const std::shared_ptr<ui::Object>&) {
    showWorkoutScreen(WorkoutViewController::loadFromNib());
}

// Both kinds of start pass through here. A user who has not seen the tutorial gets it first, and
// its OK block then hands this same screen to presentWorkoutScreen; without a user the screen is
// presented directly.
void MainViewController::showWorkoutScreen(const std::shared_ptr<WorkoutViewController>& screen) {
    if (!screen) return;
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (user && !user.tutorialShown()) {
        showTutorialBefore(screen);
        return;
    }
    presentWorkoutScreen(screen);
}

// Expects a screen that is not null, which showWorkoutScreen has checked. The two blocks are set
// before the presentation, so they are in place when the user can first act on the screen.
void MainViewController::presentWorkoutScreen(const std::shared_ptr<WorkoutViewController>& screen) {
    auto weak = weakAs<MainViewController>();
    const auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    sdk::Analytics::shared().logEvent(
        "SportSession.Started", {{"SportType", FitnessApps::currentMemberSportType()},
                                 {"SportSessionType", screen->trainingsDay() ? "TrainingsPlan" : "Workout"},
                                 {"VoiceFeedback", settings && settings->vfbEnabled()}});
    if (auto attribution = ZVAdXHandler::defaultHandler()) attribution->sendEvent("SportSession.Started");

    // A confirmed tutorial has done its part; it goes once its own block has returned.
    if (_tutorialController)
        core::RunLoop::main().async([weak] {
            if (auto self = weak.lock()) self->_tutorialController.reset();
        });

    _workoutController = screen;
    // Reset for each new screen, so that the outcome of an earlier workout is not taken for this
    // one's.
    _workoutStored = WorkoutStored::NotYet;
    // Stop & Save stores the workout before its summary shows a record: a workout the store
    // refuses is told instead.
    screen->setStopAndSaveBlock([weak] {
        auto self = weak.lock();
        // A home that no longer exists gives false, the same answer as a workout that was not
        // stored.
        return self && self->storeWorkout();
    });
    // The home owns the screen through _workoutController and the screen keeps this block, so a
    // strong capture would make a cycle that keeps both alive.
    screen->setDidDismissBlock([weak] {
        if (auto self = weak.lock()) self->didDismissWorkoutScreen();
    });
    auto navigation = ui::NavigationController::create(screen);
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    presentViewController(navigation, true);
}
