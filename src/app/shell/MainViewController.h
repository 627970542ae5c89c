#pragma once
#include "app/server/WorkoutSyncNotifications.h"
#include "app/shell/MainViewControllerSharePanel.h"
#include "core/NotificationCenter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
class ProgressView;
class View;
} // namespace ui
namespace device {
class AudioPlayer;
}
class MessageViewController;
class NextTrainingViewController;
class OrangeButton;
class TutorialViewController;
class WorkoutViewController;

// The home of the Workout tab: where the user stands in his level (day, progress between two
// level badges, personal record), what comes next (or, for a few seconds after a workout, a
// message), and the two buttons that start the day's training or a free training. Every
// training starts and ends here; the decision after a workout lives in
// MainViewControllerOutcome.cpp, the start paths in MainViewControllerTraining.cpp, and the share
// panel with the level information in its base class MainViewControllerSharePanel.
class MainViewController : public MainViewControllerSharePanel {
    UI_OBJECT(MainViewController, MainViewControllerSharePanel)

public:
    static std::shared_ptr<MainViewController> loadFromNib();
    MainViewController();
    ~MainViewController() override;

    // --- Window and orientation ---
    bool isWorkoutActive() const { return _workoutController != nullptr; }
    int preferredInterfaceOrientation() const;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return 2; }
    int preferredInterfaceOrientationForPresentation() const override { return 1; }

    // --- Panels ---
    void updateTrainingStats(bool animated);
    void showNextTraining();
    // The message replaces the next-training panel; the block runs 3 s later on the main queue.
    void showMessageWithTitleCompletion(const std::string& text, const std::string& title,
                                        std::function<void()> completion);
    void showLevelChooser();
    void showTrainingSettings(const std::shared_ptr<ui::Object>& sender);
    void settingsButtonPressed(const std::shared_ptr<ui::Object>& sender);

    // --- Notifications ---
    void notifiedUserDidChange(const core::Notification& notification);
    void notifiedSyncDidProgress(const core::Notification& notification);
    void notifiedSyncDidFinish(const core::Notification& notification);
    void notifiedLevelScreenDidSelectLevel(const core::Notification& notification);

    // --- Starting a training ---
    void startTraining(const std::shared_ptr<ui::Object>& sender);
    void startWorkout(const std::shared_ptr<ui::Object>& sender);
    void showWorkoutScreen(const std::shared_ptr<WorkoutViewController>& screen);

    // --- After a workout ---
    void didDismissWorkoutScreen();
    // Runs `then` once the workout under way has ended, its screen gone and what it means for
    // the plan settled (at once without one).
    void whenWorkoutEnded(std::function<void()> then);
    // Ends the workout under way as Stop & Save ends it (its summary shows when it counted
    // anything); `then` runs once its screen has gone. A summary already shown is left to the
    // person to close.
    void stopAndSaveWorkoutThen(std::function<void()> then);
    // The application ends: a workout on the screen is stored as Stop & Save stores it, and
    // what closing its summary would store follows (the user's place in the plan).
    void keepWorkoutInProgress();
    void askForTrainingReminder();
    void showCrossPromoScreen(const std::shared_ptr<ui::Object>& sender);
    void showFacebookInviteScreen();

    // --- Outlets ---
    const std::shared_ptr<WorkoutViewController>& workoutController() const { return _workoutController; }
    const std::shared_ptr<NextTrainingViewController>& nextTrainingController() const {
        return _nextTrainingController;
    }
    const std::shared_ptr<MessageViewController>& messageController() const { return _messageController; }
    const std::shared_ptr<TutorialViewController>& tutorialController() const { return _tutorialController; }
    const std::shared_ptr<device::AudioPlayer>& audioPlayer() const { return _audioPlayer; }
    const std::shared_ptr<ui::Label>& trainingDayLabel() const { return _trainingDayLabel; }
    const std::shared_ptr<ui::Label>& numberOfTrainingDaysLabel() const { return _numberOfTrainingDaysLabel; }
    const std::shared_ptr<ui::ProgressView>& trainingProgressView() const { return _trainingProgressView; }
    const std::shared_ptr<ui::ImageView>& leftStarImageView() const { return _leftStarImageView; }
    const std::shared_ptr<ui::ImageView>& rightStarImageView() const { return _rightStarImageView; }
    const std::shared_ptr<ui::Label>& personalRecordLabel() const { return _personalRecordLabel; }
    const std::shared_ptr<ui::Label>& personalRecordValueLabel() const { return _personalRecordValueLabel; }
    const std::shared_ptr<ui::View>& flipContainer() const { return _flipContainer; }
    const std::shared_ptr<OrangeButton>& startTrainingButton() const { return _startTrainingButton; }
    const std::shared_ptr<OrangeButton>& startWorkoutButton() const { return _startWorkoutButton; }
    const std::shared_ptr<ui::View>& slidingContentView() const { return _slidingContentView; }
    const std::shared_ptr<ui::View>& nextTrainingAndButtonsContainer() const {
        return _nextTrainingAndButtonsContainer;
    }

protected:
    std::shared_ptr<ui::View> slidingContent() const override { return _slidingContentView; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void registerNotifications();
    void layoutPersonalRecord();
    void setupLabelColors();
    // The height of the next training with the buttons on this device.
    static double containerHeight();
    // The praise after a passed day or a free training; the rating trigger follows.
    void showPraiseMessage(bool newRecord);
    // The personal record as the store holds it now, in the level panel.
    void showStoredPersonalRecord();
    // The confirmation after the reminder question.
    void showReminderInformation();
    // Sets the user back to day 0 of his level and starts day 1.
    void restartLevel();
    // Opens the day after the user's last completed one, when the level has it.
    void startNextTrainingsDay();
    // The one-time tutorial over the window's root screen; its "OK" opens the workout screen.
    void showTutorialBefore(const std::shared_ptr<WorkoutViewController>& screen);
    // Presents the workout screen (after the tutorial, when it was due).
    void presentWorkoutScreen(const std::shared_ptr<WorkoutViewController>& screen);
    // Stores the workout of the screen shown, once (when the user stops it, or at its
    // dismissal at the latest). False when the store refused it; the user is told then.
    bool storeWorkout();
    // Logs the workout of the screen that has gone and moves the user on or back in his level.
    void settleDismissedWorkout();

    std::shared_ptr<WorkoutViewController> _workoutController;
    // What waits for the end of the workout under way (whenWorkoutEnded).
    std::vector<std::function<void()>> _afterWorkout;
    // Whether the workout of the screen shown is in the store.
    enum class WorkoutStored { NotYet, Stored, Refused };
    WorkoutStored _workoutStored = WorkoutStored::NotYet;
    // The user's personal record before that workout was stored.
    int _recordBeforeWorkout = 0;
    std::shared_ptr<NextTrainingViewController> _nextTrainingController;
    std::shared_ptr<MessageViewController> _messageController;
    std::shared_ptr<TutorialViewController> _tutorialController;
    std::shared_ptr<device::AudioPlayer> _audioPlayer;
    bool _firstAppearance = false;

    std::shared_ptr<ui::View> _trainingProgressBackground;
    std::shared_ptr<ui::Label> _trainingLabel;
    std::shared_ptr<ui::Label> _trainingDayLabel;
    std::shared_ptr<ui::Label> _numberOfTrainingDaysLabel;
    std::shared_ptr<ui::ProgressView> _trainingProgressView;
    std::shared_ptr<ui::ImageView> _leftStarImageView;
    std::shared_ptr<ui::ImageView> _rightStarImageView;
    std::shared_ptr<ui::Label> _personalRecordLabel;
    std::shared_ptr<ui::Label> _personalRecordValueLabel;
    std::shared_ptr<ui::View> _nextTrainingAndButtonsContainer;
    std::shared_ptr<ui::View> _flipContainer;
    std::shared_ptr<OrangeButton> _startTrainingButton;
    std::shared_ptr<OrangeButton> _startWorkoutButton;
    std::shared_ptr<ui::View> _slidingContentView;

    std::vector<core::Observation> _observers;
};
