// What a finished workout means once its screen has gone: it is logged, the
// user moves on or back in his level, a finished level is recorded, and one
// outcome is shown.
#include "app/shell/MainViewController.h"

#include "app/crosspromo/CrossPromoViewController.h"
#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/NotSavedAlert.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/social/RizareSocial.h"
#include "app/training/RizareWorkout.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "common/BundleUtils.h"
#include "common/ZVLocalization.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "device/AudioPlayer.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <utility>

namespace {

constexpr char kFacebookInviteNagKey[] = "FacebookInviteNag";

// After the 2nd, 7th, 12th ... stored workout of the user.
bool crossPromotionDue(bool enabled, size_t storedWorkouts) {
    if (!enabled) return false;
    return storedWorkouts == 2 || (storedWorkouts >= 3 && (storedWorkouts - 2) % 5 == 0);
}

} // namespace

bool MainViewController::storeWorkout() {
    if (_workoutStored != WorkoutStored::NotYet) return _workoutStored == WorkoutStored::Stored;
    auto screen = _workoutController;
    auto delegate = app();
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!screen || !screen->workout() || !delegate || !delegate->database() || !user) return false;
    const auto workout = screen->workout();
    _recordBeforeWorkout = delegate->database()->personalRecordForUser(user);
    // Only a workout in the store counts: one the store refused is told at once, earns
    // nothing, and leaves the plan alone.
    const bool stored = delegate->logWorkoutForTrainingsDay(
        workout, workout->isFreeTraining() ? TrainingsDayEntity() : screen->trainingsDay());
    _workoutStored = stored ? WorkoutStored::Stored : WorkoutStored::Refused;
    if (!stored) NotSavedAlert::showForWorkout();
    return stored;
}

void MainViewController::keepWorkoutInProgress() {
    auto screen = _workoutController;
    if (!screen) return;
    // The application ends: nothing that waited for the workout follows.
    _afterWorkout.clear();
    screen->stopAndSaveWithoutSummary();
    didDismissWorkoutScreen();
}

void MainViewController::whenWorkoutEnded(std::function<void()> then) {
    if (!then) return;
    if (!_workoutController) {
        then();
        return;
    }
    _afterWorkout.push_back(std::move(then));
}

void MainViewController::stopAndSaveWorkoutThen(std::function<void()> then) {
    auto screen = _workoutController;
    whenWorkoutEnded(std::move(then));
    if (!screen) return;
    auto navigation = screen->navigationController();
    auto over = navigation ? navigation->presentedViewController() : nullptr;
    // Stop & Save has run: its summary closes the workout.
    if (std::dynamic_pointer_cast<SessionSummaryViewController>(over)) return;
    std::weak_ptr<WorkoutViewController> weakScreen = screen;
    auto stopAndSave = [weakScreen] {
        if (auto s = weakScreen.lock())
            s->stopAndSaveSliderUnlocked(core::Notification{UnlockSliderDidUnlockNotification, nullptr, {}});
    };
    // Stop & Save presents its summary from the workout screen: what is shown over it goes
    // first.
    if (over)
        navigation->dismissViewControllerAnimated(false, stopAndSave);
    else
        stopAndSave();
}

void MainViewController::didDismissWorkoutScreen() {
    settleDismissedWorkout();
    for (auto& then : std::exchange(_afterWorkout, {}))
        then();
}

void MainViewController::settleDismissedWorkout() {
    auto screen = _workoutController;
    auto delegate = app();
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!screen || !delegate || !delegate->database() || !user) {
        _workoutController.reset();
        return;
    }
    auto& database = *delegate->database();
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();

    const auto workout = screen->workout();
    const TrainingsDayEntity day = screen->trainingsDay();
    if (!workout || workout->totalRepetitions() == 0) {
        _workoutController.reset();
        return;
    }
    // Stored when the user stopped it; a screen that ended otherwise stores its workout now.
    const bool stored = storeWorkout();
    _workoutController.reset();
    if (!stored) return;
    const bool newRecord = workout->personalRecord() > _recordBeforeWorkout;
    const bool freeTraining = workout->isFreeTraining();
    const bool failed = workout->failed();

    // The last day of the level passed: the level is recorded and the chooser
    // offers the next.
    if (!freeTraining && !failed && day &&
        day.day() == static_cast<int>(day.trainingsPlan().numberOfDays())) {
        if (!database.progressTrainingsDayInLevelForUser(user) ||
            !database.markTrainingsPlanCompleteForUser(day.trainingsPlan(), user))
            return NotSavedAlert::showForTrainingPlan();
        if (settings && settings->vfbEnabled()) {
            _audioPlayer = BundleUtils::audioPlayerForDelegate("award.mp3", {});
            if (_audioPlayer) _audioPlayer->play();
        }
        showLevelChooser();
        return;
    }

    const bool crossPromotion = crossPromotionDue(settings && settings->enableCrossPromoScreen(),
                                                  database.workoutsForUser(user).size());
    const bool invitation = user.isFacebookUser() && !crossPromotion &&
                            !core::UserDefaults::standard().boolForKey(kFacebookInviteNagKey);
    auto closingStep = [this, crossPromotion, invitation, newRecord] {
        if (crossPromotion)
            showCrossPromoScreen(nullptr);
        else if (invitation)
            showFacebookInviteScreen();
        else
            showPraiseMessage(newRecord);
    };

    if (freeTraining) {
        updateTrainingStats(true);
        closingStep();
        return;
    }

    if (failed) {
        // The step back is stored at once, so that it survives the application
        // ending within the message's seconds and a training started meanwhile is
        // not stepped back; only the screen waits for the message.
        if (!database.regressTrainingsDayInLevelForUser(user)) return NotSavedAlert::showForTrainingPlan();
        // The panels wait for the message, but the record the workout may have set shows now:
        // the level panel was last filled while the workout screen went, before it was logged.
        showStoredPersonalRecord();
        auto weak = weakAs<MainViewController>();
        showMessageWithTitleCompletion(localized("Press 'Start Training' to retry. You can do it!",
                                                 "message displayed on missed training target"),
                                       localized("YOU DIDN'T QUITE MAKE IT!", "message box title"), [weak] {
                                           auto self = weak.lock();
                                           if (!self) return;
                                           self->updateTrainingStats(true);
                                           self->showNextTraining();
                                       });
        return;
    }

    if (!database.progressTrainingsDayInLevelForUser(user)) return NotSavedAlert::showForTrainingPlan();
    updateTrainingStats(true);
    const size_t workoutsInLevel = database.workoutsForUserInLevel(user, user.trainingsPlanLevel()).size();
    const bool reminderOn = settings && settings->enableTrainingReminder();
    if (workoutsInLevel == 1 && !reminderOn) {
        askForTrainingReminder();
        return;
    }
    if (reminderOn) delegate->setNextTrainingReminder();
    closingStep();
}

void MainViewController::showStoredPersonalRecord() {
    auto delegate = app();
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!_personalRecordValueLabel || !delegate || !delegate->database() || !user) return;
    _personalRecordValueLabel->setText(core::format("%d", delegate->database()->personalRecordForUser(user)));
}

void MainViewController::showPraiseMessage(bool newRecord) {
    auto weak = weakAs<MainViewController>();
    auto backToNextTraining = [weak] {
        if (auto self = weak.lock()) self->showNextTraining();
    };
    if (newRecord) {
        RizareVoiceFeedback::sayCongratsYouveSetANewRecord();
        showMessageWithTitleCompletion(localized("You\u2018ve set a new record!", "new record acchieved"),
                                       localized("CONGRATULATIONS!", "congratulations!"), backToNextTraining);
    } else {
        const std::string phrase = RizareVoiceFeedback::sayRandomMotivation();
        showMessageWithTitleCompletion(localized(phrase, ""), localized("WELL DONE!", "well done!"),
                                       backToNextTraining);
    }
    core::RunLoop::main().after(0.5, [] {
        if (auto delegate = app()) delegate->triggerAppRating();
    });
}

void MainViewController::askForTrainingReminder() {
    auto alert = ui::AlertView::create(localized("Set Reminder?", "Set Reminder?"),
                                       localized("Do you wish to set a reminder for the next training?",
                                                 "Do you wish to set a reminder for the next training?"));
    auto weak = weakAs<MainViewController>();
    alert->setCancelButtonWithTitle(localized("No", "No"), [weak] {
        if (auto self = weak.lock()) self->showReminderInformation();
    });
    alert->addButtonWithTitle(localized("Yes", "Yes"), [weak] {
        if (auto delegate = app()) delegate->setNextTrainingReminder();
        if (auto self = weak.lock()) self->showReminderInformation();
    });
    alert->show();
}

void MainViewController::showReminderInformation() {
    auto alert =
        ui::AlertView::create(localized("Reminder Settings", "Reminder Settings"),
                              localized("You can change the reminder settings on the settings screen",
                                        "You can change the reminder settings on the settings screen"),
                              {}, localized("OK", "OK"));
    alert->show();
}

void MainViewController::showCrossPromoScreen(const std::shared_ptr<ui::Object>&) {
    // Neither the praise nor the rating trigger follows it.
    presentViewController(
        CrossPromoViewController::loadFromNibShowCloseIconCaller(true, "MainViewController"), true);
}

void MainViewController::showFacebookInviteScreen() {
    auto& defaults = core::UserDefaults::standard();
    defaults.setBoolForKey(true, kFacebookInviteNagKey);
    defaults.synchronize();
    sdk::Analytics::shared().logEvent("Main.InviteFacebook.Opened");
    sdk::RewardsService::shared().logAction("invite_friends_via_facebook");
    RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(sharedAs<ui::ViewController>(), nullptr);
}
