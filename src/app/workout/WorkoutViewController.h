#pragma once
#include "app/base/RizareViewController.h"
#include "app/database/TrainingsDayEntity.h"
#include "core/NotificationCenter.h"
#include "ui/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace core {
class Timer;
}
namespace device {
class AudioPlayer;
}
namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
class View;
} // namespace ui
class FixedWidthDigitsCounterView;
class RizareSet;
class RizareWorkout;
class UnlockSliderView;
class WorkoutSetsCountView;
class ZVHairlineView;

// The counting screen of a free training: a five-second count-down before every set, the
// repetitions still to do (or done) in large digits, an orange active look and a dark pause
// look with its clock, the personal record with a cracking count-down near it, and the
// Stop & Save control, which ends the workout and shows the summary. Repetitions come from
// the motion-detection module. Main thread only.
//
// The caller gives the screen its dismissal callback; the callback runs once the screen has
// been dismissed (after the summary, or at once for a workout without repetitions). It may
// also give a Stop & Save callback that stores a workout with repetitions before the summary
// shows it: when that answers false (the workout could not be stored), no summary comes and
// the screen closes at once.
class WorkoutViewController : public RizareViewController {
    UI_OBJECT(WorkoutViewController, RizareViewController)

public:
    static std::shared_ptr<WorkoutViewController> loadFromNib();
    WorkoutViewController();
    ~WorkoutViewController() override;

    const std::shared_ptr<RizareWorkout>& workout() const { return _workout; }
    const TrainingsDayEntity& trainingsDay() const { return _trainingsDay; }
    void setTrainingsDay(const TrainingsDayEntity& day) { _trainingsDay = day; }
    const std::function<void()>& didDismissBlock() const { return _didDismissBlock; }
    void setDidDismissBlock(std::function<void()> block) { _didDismissBlock = std::move(block); }
    void setStopAndSaveBlock(std::function<bool()> block) { _stopAndSaveBlock = std::move(block); }
    const std::shared_ptr<WorkoutSetsCountView>& setsCountView() const { return _setsCountView; }

    // The workout this screen trains; built when the screen is first shown.
    virtual std::shared_ptr<RizareWorkout> setupWorkout();
    // Always sit-ups (3); its motion type is the same number.
    int workoutType() const;
    int motionType() const;

    // Actions.
    void count(const std::shared_ptr<ui::Object>& sender);
    void soundButtonPressed(const std::shared_ptr<ui::Object>& sender);
    void sliderTapped(const std::shared_ptr<ui::Object>& sender);
    void stopAndSaveSliderUnlocked(const core::Notification& notification);
    // Ends the workout and stores it as Stop & Save does, but shows no summary and leaves the
    // screen up (the application is ending). Nothing when the workout was stopped already.
    void stopAndSaveWithoutSummary();

    // Observers.
    void notifiedRizareWorkoutDidChange(const core::Notification& notification);
    void notifiedMotionDetected(const core::Notification& notification);

    void reset();
    void countdownToNextSet();
    void layout();
    void switchToPauseState(bool animated);
    void switchToActiveState(bool animated);
    void switchToPersonalRecordDisplay(bool force);
    void switchToRecordCountDownDisplay(bool force);
    // Gives the caption under the counter the room beside the record's caption that is shown.
    void fitCaptionBesideRecord();
    // The caption under the counter, fitted beside the record's caption.
    void setCaption(const std::string& text);

    // For the host and tests. State: 1 pause look, 2 active look, 0 neither yet.
    int state() const { return _state; }
    int countdown() const { return _countdown; }
    bool isCountingDown() const { return _countdownTimer != nullptr; }
    bool recordCountDownVisible() const { return _recordCountDownVisible; }
    int crackStep() const { return _crackStep; }
    const std::shared_ptr<ui::View>& centerContentView() const { return _centerContentView; }
    const std::shared_ptr<ui::View>& counterBackgroundView() const { return _counterBackgroundView; }
    const std::shared_ptr<UnlockSliderView>& unlockSliderView() const { return _unlockSliderView; }
    const std::shared_ptr<ui::ImageView>& cracksView() const { return _cracksView; }
    const std::shared_ptr<FixedWidthDigitsCounterView>& numberOfRizaresView() const {
        return _numberOfRizaresView;
    }
    const std::shared_ptr<FixedWidthDigitsCounterView>& pauseCounterView() const { return _pauseCounterView; }
    const std::shared_ptr<ui::Label>& pauseLabel() const { return _pauseLabel; }
    const std::shared_ptr<ui::Label>& skipPauseLabel() const { return _skipPauseLabel; }
    const std::shared_ptr<ui::Label>& subtitle1Label() const { return _numberOfRizaresSubtitle1Label; }
    const std::shared_ptr<ui::Label>& subtitle2Label() const { return _numberOfRizaresSubtitle2Label; }
    const std::shared_ptr<ui::Label>& personalRecordLabel() const { return _personalRecordLabel; }
    const std::shared_ptr<ui::Label>& personalRecordValueLabel() const { return _personalRecordValueLabel; }
    const std::shared_ptr<ui::Label>& recordCountdownLabel() const { return _recordCountdownLabel; }

    // Controller life.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;
    // On phones the status bar makes room in landscape.
    bool prefersStatusBarHidden() const override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const override;

protected:
    // The views of the layout resource, read by subclasses.
    std::shared_ptr<WorkoutSetsCountView> _setsCountView;
    std::shared_ptr<ui::View> _centerContentView;
    std::shared_ptr<UnlockSliderView> _unlockSliderView;
    std::shared_ptr<ui::View> _counterBackgroundView;
    std::shared_ptr<ui::ImageView> _cracksView;
    std::shared_ptr<ui::Label> _personalRecordLabel;
    std::shared_ptr<ui::Label> _personalRecordValueLabel;
    std::shared_ptr<ui::Label> _recordCountdownLabel;
    std::shared_ptr<ui::Label> _skipPauseLabel;
    std::shared_ptr<ui::Label> _pauseLabel;
    std::shared_ptr<ui::Label> _numberOfRizaresSubtitle1Label;
    std::shared_ptr<ui::Label> _numberOfRizaresSubtitle2Label;
    std::shared_ptr<FixedWidthDigitsCounterView> _numberOfRizaresView;
    std::shared_ptr<FixedWidthDigitsCounterView> _pauseCounterView;
    std::shared_ptr<ZVHairlineView> _bottomLine;

private:
    void registerNotifications();
    void removeNotifications();
    void countdownTick();
    void stopCountdownTimer();
    // Stop & Save without its screens: timers, the workout, the sensors and observers end,
    // and the caller stores a workout with repetitions. False when the store refused it.
    bool stopWorkoutAndSave();
    void setSoundButton(bool soundOn);
    void updateStatusBarForOrientation();
    void updatePause(RizareSet& set);
    bool updateActive(RizareSet& set);
    void updateRecordCountdown(RizareSet& set);
    void playSound(std::shared_ptr<device::AudioPlayer>& player, const std::string& file);
    void removeAllAnimations(ui::View& view);
    // The current set, or the first one before any is current.
    std::shared_ptr<RizareSet> displayedSet() const;

    std::shared_ptr<RizareWorkout> _workout;
    TrainingsDayEntity _trainingsDay;
    int _crackStep = 0;
    std::shared_ptr<device::AudioPlayer> _crackPlayer;
    std::shared_ptr<device::AudioPlayer> _messagePlayer;
    ui::Point _personalRecordLabelVisiblePosition;
    ui::Point _recordCountDownLabelVisiblePosition;
    bool _recordCountDownVisible = false;
    bool _setWasPausing = false;
    int _countdown = 5;
    std::shared_ptr<core::Timer> _countdownTimer;
    int _state = 0;
    // 0 until the view is loaded: the type decides until then.
    int _preferredInterfaceOrientation = 0;
    std::function<void()> _didDismissBlock;
    std::function<bool()> _stopAndSaveBlock;
    bool _stopped = false;
    int _sliderTapCount = 0;

    // The first count-down, one second after the screen first appears.
    std::shared_ptr<core::Timer> _firstCountdownCall;
    std::shared_ptr<ui::TapGestureRecognizer> _sliderTapRecognizer;
    std::vector<core::Observation> _observations;
};
