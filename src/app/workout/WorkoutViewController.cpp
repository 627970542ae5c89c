/*
 * Runs a workout from the first count-down to the saved session. viewWillAppear builds the workout
 * through reset() and a second later starts a count-down, whose end calls aim() on it. Detected
 * motions, and for one exercise taps, go to countRepetition; the numbers are then redrawn from
 * change notices, which look at the displayed set and choose the pause or the active look.
 * _setWasPausing carries the last look from one notice to the next, and _countdown above zero
 * holds off taps and pause updates. Unlocking the slider stops it all, saves through a block and
 * presents the summary.
 */
#include "app/workout/WorkoutViewController.h"

#include "app/base/ExerciseTexts.h"
#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsSetEntity.h"
#include "app/framework/FrameworkManager.h"
#include "app/motion/ZVRizareModule.h"
#include "app/settings/RizareSettings.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "app/workout/FixedWidthDigitsCounterView.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutScreenTexts.h"
#include "app/workout/WorkoutSetsCountView.h"
#include "common/BundleUtils.h"
#include "common/FitnessApps.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "device/AudioPlayer.h"
#include "device/Device.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "sdk/Analytics.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/StatusBar.h"

#include <algorithm>

namespace {

constexpr int kCountdownSeconds = 5;
// The count-down of the next set takes over this many seconds before a planned pause ends.
constexpr int kPauseCountdownStart = 6;

// Without settings the sound counts as off.
bool voiceFeedbackEnabled() {
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    return settings && settings->vfbEnabled();
}

} // namespace

UI_DEFINE_CLASS(WorkoutViewController, "WorkoutViewController")

void WorkoutViewController::registerMembers(ui::ClassBuilder<WorkoutViewController>& c) {
    c.outlet("setsCountView", &WorkoutViewController::_setsCountView)
        .outlet("centerContentView", &WorkoutViewController::_centerContentView)
        .outlet("unlockSliderView", &WorkoutViewController::_unlockSliderView)
        .outlet("counterBackgroundView", &WorkoutViewController::_counterBackgroundView)
        .outlet("cracksView", &WorkoutViewController::_cracksView)
        .outlet("personalRecordLabel", &WorkoutViewController::_personalRecordLabel)
        .outlet("personalRecordValueLabel", &WorkoutViewController::_personalRecordValueLabel)
        .outlet("recordCountdownLabel", &WorkoutViewController::_recordCountdownLabel)
        .outlet("skipPauseLabel", &WorkoutViewController::_skipPauseLabel)
        .outlet("pauseLabel", &WorkoutViewController::_pauseLabel)
        .outlet("numberOfRizaresSubtitle1Label", &WorkoutViewController::_numberOfRizaresSubtitle1Label)
        .outlet("numberOfRizaresSubtitle2Label", &WorkoutViewController::_numberOfRizaresSubtitle2Label)
        .outlet("numberOfRizaresView", &WorkoutViewController::_numberOfRizaresView)
        .outlet("pauseCounterView", &WorkoutViewController::_pauseCounterView)
        .outlet("bottomLine", &WorkoutViewController::_bottomLine)
        .method("count:", &WorkoutViewController::count)
        .method("soundButtonPressed:", &WorkoutViewController::soundButtonPressed)
        .method("sliderTapped:", &WorkoutViewController::sliderTapped);
}

std::shared_ptr<WorkoutViewController> WorkoutViewController::loadFromNib() {
    auto controller = std::make_shared<WorkoutViewController>();
    controller->setNibName("WorkoutViewController");
    return controller;
}

WorkoutViewController::WorkoutViewController() = default;

// A filled _observations also means that detection is running: registerNotifications fills it, and
// stopWorkoutAndSave empties it after ending the detection. That way the detection is not ended
// twice.
WorkoutViewController::~WorkoutViewController() {
    // Timers do not keep the screen alive; nothing of it may fire after it is gone.
    if (_countdownTimer) _countdownTimer->invalidate();
    if (_firstCountdownCall) _firstCountdownCall->invalidate();
    // A screen that goes away without Stop & Save ends the detection it began.
    if (!_observations.empty())
        ZVRizareModule::sharedZVRizareModule()->endGeneratingMotionDetectionNotifications(motionType());
}

int WorkoutViewController::workoutType() const {
    return RizareWorkout::defaultWorkoutType();
}

int WorkoutViewController::motionType() const {
    int type = workoutType();
    // Types outside 1 to 4 are passed to the motion module as 0.
    return type >= 1 && type <= 4 ? type : 0;
}

// Called by reset() and open to subclasses. An override may return null; the screen then stays
// without a workout, and count-downs and taps do nothing.
std::shared_ptr<RizareWorkout> WorkoutViewController::setupWorkout() {
    return RizareWorkout::freeTrainingWorkoutOfType(workoutType());
}

// Before the first set has begun there is no current set, so the first one stands in for it. Null
// means no workout or one without sets.
std::shared_ptr<RizareSet> WorkoutViewController::displayedSet() const {
    if (!_workout) return nullptr;
    if (auto current = _workout->currentSet()) return current;
    return _workout->firstSet();
}

// ---- Loading and appearing ----

void WorkoutViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    _preferredInterfaceOrientation = (workoutType() == 3 || workoutType() == 4) ? 4 : 1;
    setSoundButton(voiceFeedbackEnabled());
    registerNotifications();

    if (_cracksView) _cracksView->setAlpha(0.8);
    if (_unlockSliderView) {
        _sliderTapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
        _sliderTapRecognizer->addTarget(sharedAs<WorkoutViewController>(),
                                        &WorkoutViewController::sliderTapped);
        _unlockSliderView->addGestureRecognizer(_sliderTapRecognizer);
    }
    _sliderTapCount = 0;

    // The fonts have to be set before the appearance pass further down, which picks its labels by
    // font name.
    auto font = [](double size) { return ui::Font::named(DefaultUIFontName, UI::scaledFontSize(size)); };
    _personalRecordLabel->setFont(font(18));
    _personalRecordValueLabel->setFont(font(40));
    _recordCountdownLabel->setFont(font(18));
    _skipPauseLabel->setFont(font(18));
    _numberOfRizaresView->setFont(font(122));
    _numberOfRizaresSubtitle1Label->setFont(font(15));
    _numberOfRizaresSubtitle2Label->setFont(font(26));
    _pauseLabel->setFont(_numberOfRizaresView->font());
    _pauseCounterView->setFont(_numberOfRizaresSubtitle2Label->font());

    _pauseLabel->setText(WorkoutScreenTexts::localized("PAUSE", "pause"));
    _skipPauseLabel->setText(WorkoutScreenTexts::localized("TAP SCREEN TO SKIP PAUSE", "skip pause"));
    _numberOfRizaresSubtitle1Label->setText(WorkoutScreenTexts::upper(LocalizedExercisePlural()));
    setCaption(WorkoutScreenTexts::localized("TO GO", "(exercises) to go"));
    _setsCountView->setLeftCaption(WorkoutScreenTexts::localized("Workout", "Workout"));
    _personalRecordLabel->setText(WorkoutScreenTexts::upper(
        WorkoutScreenTexts::localized("Personal Record", "personal record (number of exercises)")));
    _recordCountdownLabel->setText(WorkoutScreenTexts::upper(WorkoutScreenTexts::localizedFormat(
        "%@ TO BEAT YOUR RECORD", "number of exercises to beat your personal record",
        LocalizedExercisePlural())));
    _numberOfRizaresSubtitle2Label->setHidden(true);
    _pauseCounterView->setHidden(true);

    // Every caption of the counting area in the display face takes the dark-on-orange look;
    // the skip hint is drawn on the dark pause look only. The digit counters colour their own
    // digits, so they take the colour directly.
    auto skip = _skipPauseLabel;
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareGrayLabelOnOrangeAppearance, _centerContentView, &ui::Label::staticClassInfo(),
        [skip](const std::shared_ptr<ui::View>& view) {
            auto label = std::dynamic_pointer_cast<ui::Label>(view);
            if (!label || label == skip || std::dynamic_pointer_cast<FixedWidthDigitsCounterView>(view))
                return false;
            return label->font().name() == DefaultUIFontName;
        });
    _numberOfRizaresView->setTextColor(WorkoutScreenTexts::activeTextColor());
    _pauseCounterView->setTextColor(WorkoutScreenTexts::activeTextColor());
    RizareGrayLabelOnOrangeAppearance(_personalRecordLabel);
    RizareGrayLabelOnOrangeAppearance(_personalRecordValueLabel);
    RizareGrayLabelOnOrangeAppearance(_recordCountdownLabel);
    _counterBackgroundView->setBackgroundColor(WorkoutScreenTexts::activeBackground());
    sdk::Analytics::shared().logPageView();
}

void WorkoutViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // Keeps the display from going dark while nobody touches it. This holds for the whole
    // application, so viewWillDisappear has to turn it back.
    device::Application::shared().setIdleTimerDisabled(true);
    // The window may have turned to landscape while presenting the screen, before it could
    // hear of the rotation.
    updateStatusBarForOrientation();
    // Appearing again, for instance when a screen on top closes, must not restart a workout that
    // is under way.
    if (_workout) return;
    reset();
    _numberOfRizaresView->setValueWithMode(kCountdownSeconds, 1);
    _pauseLabel->setHidden(true);
    _numberOfRizaresSubtitle1Label->setHidden(true);
    _numberOfRizaresSubtitle2Label->setHidden(true);
    _pauseCounterView->setHidden(true);
    _skipPauseLabel->setHidden(true);
    _recordCountdownLabel->setHidden(true);
    layout();
    // Without a workout, each appearance gets this far, so an earlier call may still be pending
    // and must not fire as well.
    if (_firstCountdownCall) _firstCountdownCall->invalidate();
    _firstCountdownCall = core::RunLoop::main().after(1.0, [weak = weakAs<WorkoutViewController>()] {
        if (auto self = weak.lock()) {
            // Forgotten once it has fired, so that _firstCountdownCall stands only for a call
            // still to come.
            self->_firstCountdownCall.reset();
            self->countdownToNextSet();
        }
    });
}

void WorkoutViewController::viewDidAppear(bool animated) {
    RizareViewController::viewDidAppear(animated);
    // Presented in the preferred landscape; a phone that lies the other way round turns the
    // screen (and with it the orientation the repetition counter reads the tilt in) at once.
    attemptRotationToDeviceOrientation();
    layout();
}

// Gives back the two application-wide settings this screen changes, the status bar and the idle
// timer.
void WorkoutViewController::viewWillDisappear(bool animated) {
    RizareViewController::viewWillDisappear(animated);
    ui::StatusBar::setHidden(false, ui::StatusBarAnimation::Slide);
    device::Application::shared().setIdleTimerDisabled(false);
}

void WorkoutViewController::reset() {
    // The timer and the old workout are stopped before the workout is dropped, so neither runs on
    // beside the new one.
    stopCountdownTimer();
    if (_workout) _workout->stop();
    _workout.reset();
    _setWasPausing = false;
    _crackStep = 0;
    _cracksView->setHidden(true);
    // Above zero from here on, which makes count() ignore taps until the first count-down has run
    // out.
    _countdown = kCountdownSeconds;
    _workout = setupWorkout();
    if (_workout) {
        auto manager = FrameworkManager::sharedFrameworkManager();
        if (auto database = manager->database())
            _workout->setPersonalRecord(database->personalRecordForUser(manager->currentUserEntity()));
    }
    // Also passes on a null workout, so the strip does not keep showing the old one.
    _setsCountView->setWorkout(_workout);
}

// ---- Notifications ----

void WorkoutViewController::registerNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    std::weak_ptr<WorkoutViewController> weak = weakAs<WorkoutViewController>();
    // The stored callbacks hold the screen weakly. A strong hold would be a cycle, since the
    // screen owns the observations, and its destructor would not run.
    auto observe = [&](const char* name, void (WorkoutViewController::*handler)(const core::Notification&)) {
        _observations.push_back(
            center.addObserver(name, nullptr, [weak, handler](const core::Notification& n) {
                if (auto self = weak.lock()) (self.get()->*handler)(n);
            }));
    };
    // One handler serves all four notices, because it reads the state of the displayed set and not
    // the content of the notice.
    for (const char* name : {RizareWorkoutDidChangeNotification, RizareWorkoutDidFinishNotification,
                             RizareSetDidTimeoutNotification, RizareSetPauseDidStartNotification})
        observe(name, &WorkoutViewController::notifiedRizareWorkoutDidChange);
    observe(MotionDetectedNotification, &WorkoutViewController::notifiedMotionDetected);
    observe(UnlockSliderDidUnlockNotification, &WorkoutViewController::stopAndSaveSliderUnlocked);

    // Detection runs from now on but stays suppressed until the first set begins.
    auto module = ZVRizareModule::sharedZVRizareModule();
    // Suppressed before it is begun, so that no motion is counted in between.
    module->suppressMotionDetection(true);
    module->beginGeneratingMotionDetectionNotifications(motionType());
}

void WorkoutViewController::removeNotifications() {
    _observations.clear();
}

void WorkoutViewController::notifiedMotionDetected(const core::Notification&) {
    // Only the beep depends on the sound setting; the repetition is counted either way.
    if (voiceFeedbackEnabled()) DeviceUtils::beep();
    if (_workout) _workout->countRepetition();
}

// ---- Count-down before a set ----

void WorkoutViewController::stopCountdownTimer() {
    if (!_countdownTimer) return;
    _countdownTimer->invalidate();
    _countdownTimer.reset();
}

// Shows "GET READY" and counts down to the next set. Reached from the first appearance, from a
// pause that is nearly over, from a set without a pause and from a tap that skips the pause. Once
// there is a current set, it is refused while that set is active or while nothing has been counted
// yet.
void WorkoutViewController::countdownToNextSet() {
    if (!_workout) return;
    auto current = _workout->currentSet();
    // The very first count-down (no current set yet) always runs.
    if (current && (current->isActive() || _workout->totalRepetitions() == 0)) return;

    _numberOfRizaresSubtitle1Label->setHidden(true);
    setCaption(WorkoutScreenTexts::localized("GET READY", "get ready (for workout)"));
    _numberOfRizaresSubtitle2Label->setHidden(false);
    _pauseCounterView->setHidden(true);
    _skipPauseLabel->setHidden(true);
    if (current) current->cancelPause();
    // Ends the pulsing that updatePause may have left running on the number or the pause label.
    removeAllAnimations(*view());

    // Set before the timer starts: this value tells updatePause and count() that the number now
    // belongs to the count-down.
    _countdown = kCountdownSeconds;
    _numberOfRizaresView->setValueWithMode(_countdown, 1);
    _numberOfRizaresView->setHidden(false);
    _pauseLabel->setHidden(true);
    // A count-down already running is replaced, so two timers never lower the same number.
    stopCountdownTimer();
    _countdownTimer = core::RunLoop::main().scheduleTimer(
        1.0, true,
        [weak = weakAs<WorkoutViewController>()](core::Timer&) {
            if (auto self = weak.lock()) self->countdownTick();
        },
        true);
}

// Called once a second. Five ticks show 5, 4, 3, 2 and 1, with "get ready" spoken at 5, silence at
// 4 and the numbers spoken from 3 on. The sixth finds 0, says "go" and starts the set.
void WorkoutViewController::countdownTick() {
    if (_countdown > 0) {
        _numberOfRizaresView->setValueWithMode(_countdown, 1);
        if (_countdown == 5)
            RizareVoiceFeedback::sayGetReady();
        else if (_countdown <= 3)
            RizareVoiceFeedback::sayNumber(_countdown);
        _countdown -= 1;
        return;
    }
    stopCountdownTimer();
    RizareVoiceFeedback::sayGo();
    // Set before aim(), so that the first change notice after it finds the flag up and
    // updateActive switches to the active look, even for the first set, which had no pause before
    // it.
    _setWasPausing = true;
    if (_workout) _workout->aim();
}

// Goes through the whole tree, since an animation belongs to the layer of one view and not to its
// parent.
void WorkoutViewController::removeAllAnimations(ui::View& root) {
    root.layer()->removeAllAnimations();
    for (const auto& subview : root.subviews())
        removeAllAnimations(*subview);
}

// ---- Update on every workout change ----

void WorkoutViewController::notifiedRizareWorkoutDidChange(const core::Notification&) {
    auto set = displayedSet();
    if (!set) return;
    if (set->isPausing()) {
        updatePause(*set);
    } else if (!updateActive(*set)) {
        // Leaves _setWasPausing as it was, so a switch of looks that is still due is not lost.
        return;
    }
    _setWasPausing = set->isPausing();
}

// Handles one notice during a pause: switches the look at the first one, hands over to the
// count-down near the end and otherwise updates the clock.
void WorkoutViewController::updatePause(RizareSet& set) {
    if (!_setWasPausing) switchToPauseState(true);
    // A late pause tick must not skip the take-over, so any clock at or below it starts the
    // count-down, once.
    if (set.pauseSeconds() > 0 && set.pauseCountdown() <= kPauseCountdownStart && !isCountingDown())
        countdownToNextSet();
    // The count-down may have been started just above, and it now owns the big number. Drawing the
    // pause clock too would overwrite it.
    if (_countdown >= 1 || isCountingDown()) return;

    std::shared_ptr<ui::View> pulsing;
    // A free set has no planned end, so its pause counts up in the small counter. A planned pause
    // counts down in the big number: with 60 seconds planned and 10 gone it shows 60 - 10 - 1 =
    // 49.
    if (set.isFreeTrainingSet()) {
        _pauseCounterView->setValueWithMode(set.actualPauseSeconds(), 2);
        pulsing = _pauseLabel;
    } else {
        _numberOfRizaresView->setValueWithMode(set.pauseSeconds() - set.actualPauseSeconds() - 1, 2);
        pulsing = _numberOfRizaresView;
    }
    // Even seconds shrink the view to 95 percent and odd ones bring it back. At 0.95 seconds, each
    // half of the pulse ends just before the next second.
    const bool shrink = set.actualPauseSeconds() % 2 == 0;
    ui::View::animate(0.95, 0, ui::AnimationOption::CurveEaseInOut, [pulsing, shrink] {
        pulsing->setTransform(shrink ? ui::Transform::scale(0.95, 0.95) : ui::Transform());
        pulsing->setAlpha(shrink ? 0.9 : 1.0);
    });
}

// Draws the count of a set that is not pausing. Returns false when nothing has begun yet or the
// set has failed, which tells the caller to keep _setWasPausing unchanged.
bool WorkoutViewController::updateActive(RizareSet& set) {
    if (_setWasPausing) switchToActiveState(true);

    // The last set may count on past its target. The caption stays for those extra repetitions,
    // but the sound belongs to the one that reaches the target exactly.
    if (set.completed() && set.isLastSet()) {
        setCaption(
            WorkoutScreenTexts::localized("TRAINING COMPLETED", "message when training has been completed"));
        _numberOfRizaresSubtitle2Label->setHidden(false);
        _pauseCounterView->setHidden(true);
        _numberOfRizaresSubtitle1Label->setHidden(true);
        if (set.isActive() && set.actualRepetitions() == set.repetitions() && voiceFeedbackEnabled())
            playSound(_messagePlayer, "completed.mp3");
    }

    // Nothing counted and no set running: the number previews the first set's target, or 0 for a
    // free set, next to the personal record.
    if (!set.isActive() && !_setWasPausing && _workout->totalRepetitions() == 0) {
        auto first = _workout->firstSet();
        _numberOfRizaresView->setValueWithMode(set.isFreeTrainingSet() || !first ? 0 : first->repetitions(),
                                               1);
        switchToPersonalRecordDisplay(true);
        return false;
    }

    const int done = set.actualRepetitions();
    const int target = set.repetitions();
    int shown = done;
    // A planned set counts down to its target and then shows the total. With a target of 20, 5
    // done shows 15, 20 done shows 0 and 21 done shows 21. A free set shows what is done.
    if (!set.isFreeTrainingSet() && done <= target) shown = target - done;
    _numberOfRizaresView->setValueWithMode(shown, 1);

    // Comes after the number is drawn, so a failed set still shows its count but touches neither
    // the record display nor the next count-down.
    if (set.failed()) return false;
    updateRecordCountdown(set);

    // A finished set before the last that has no planned pause is a pause of zero seconds:
    // its count-down leads into the next set.
    if (set.completed() && !set.isActive() && !set.isLastSet() && set.pauseSeconds() < 1 &&
        !isCountingDown()) {
        switchToPauseState(true);
        countdownToNextSet();
    }
    return true;
}

// Decides what the record area shows: nothing new, the repetitions still needed, or the new
// record. The background cracks a little more with each step on the way.
void WorkoutViewController::updateRecordCountdown(RizareSet& set) {
    const int record = _workout->personalRecord();
    const int threshold = RECORD_COUNTDOWN_THRESHOLD;
    const int done = set.actualRepetitions();
    const int previous = set.previousPersonalRecord();
    // The zone opens close below the record, and only in a set that can beat it: a free one, the
    // last one or one planned beyond the record. If the threshold were 20 and the record 50, it
    // would open at 30 done.
    const bool inZone = record >= threshold &&
                        (set.isFreeTrainingSet() || set.isLastSet() || set.repetitions() > record) &&
                        done >= record - threshold;
    if (!inZone) {
        // Outside the zone a count that reaches the record is still shown as the record value, for
        // instance when the record is too small for a zone.
        if (done >= record) {
            switchToPersonalRecordDisplay(false);
            _personalRecordValueLabel->setText(std::to_string(done));
        }
        return;
    }
    // Splits the way to the record into four steps. If the threshold were 20 and the record 50, 31
    // to 35 done would give step 0, 36 step 1, 41 step 2, and 46 to 50 step 3. The divisor is a
    // whole number, so the threshold must be at least 4.
    const int step = (done - (record - threshold + 1)) / (threshold / 4);
    if (done > previous) {
        // True for a single count, so the last crack and its sound come once; later repetitions
        // only raise the number.
        if (done == previous + 1) {
            _cracksView->setImage(ui::Image::named("workout_bg_crack_5"));
            if (voiceFeedbackEnabled()) playSound(_crackPlayer, "crack5.mp3");
            switchToPersonalRecordDisplay(false);
        }
        _personalRecordValueLabel->setText(std::to_string(done));
    } else {
        switchToRecordCountDownDisplay(false);
        // One more than the record is needed to beat it: at 50 with 47 done, 4 are left.
        const int toBeat = std::max(record + 1 - done, 0);
        _personalRecordValueLabel->setText(std::to_string(toBeat));
        // The first crack needs a test of its own, because its step 0 equals the value _crackStep
        // has after a reset. With a threshold of 20 and a record of 50, it comes at 31 done, when
        // exactly 20 are left.
        if (toBeat == threshold || step != _crackStep) {
            _cracksView->setImage(ui::Image::named(core::format("workout_bg_crack_%d", step + 1)));
            _cracksView->setHidden(false);
            if (voiceFeedbackEnabled()) playSound(_crackPlayer, core::format("crack%d.mp3", step + 1));
        }
    }
    // Remembered so that repetitions within the same step neither change the picture nor repeat
    // the sound.
    _crackStep = step;
}

// The caller passes the member that holds the player, which keeps it alive while it plays. A new
// sound cuts off the earlier one in the same member only, so a crack does not silence the
// completion message. If no player is made for the file, nothing is played.
void WorkoutViewController::playSound(std::shared_ptr<device::AudioPlayer>& player, const std::string& file) {
    if (player) player->stop();
    player = BundleUtils::audioPlayerForDelegate(file, {});
    if (player) player->play();
}

// ---- Actions ----

void WorkoutViewController::count(const std::shared_ptr<ui::Object>&) {
    // Taps do nothing while a count-down is due or running, so they cannot count a repetition
    // before the set begins.
    if (_countdown >= 1 || isCountingDown() || !_workout) return;
    auto set = displayedSet();
    if (set && set->isPausing()) {
        // A tap in a pause skips to the count-down and not straight into the set, and it is not
        // counted as a repetition.
        countdownToNextSet();
        return;
    }
    // Only push-ups may be counted by tapping the screen.
    if (FitnessApps::currentMember() == 1) {
        if (voiceFeedbackEnabled()) DeviceUtils::beep();
        _workout->countRepetition();
    }
}

void WorkoutViewController::setSoundButton(bool soundOn) {
    auto image = ui::Image::named(soundOn ? "navbar_icon_sound" : "navbar_icon_sound_off");
    navigationItem()->setLeftBarButtonItem(
        setupNavBarButtonWithImage(image, sharedAs<WorkoutViewController>(), "soundButtonPressed:"));
}

void WorkoutViewController::soundButtonPressed(const std::shared_ptr<ui::Object>&) {
    auto manager = FrameworkManager::sharedFrameworkManager();
    auto settings = manager->settings();
    if (!settings) return;
    // Read before the setting changes, since the button's picture is chosen from the same flipped
    // value.
    const bool wasOn = settings->vfbEnabled();
    settings->setVfbEnabled(!wasOn);
    manager->saveSettings();
    setSoundButton(!wasOn);
}

void WorkoutViewController::sliderTapped(const std::shared_ptr<ui::Object>&) {
    _sliderTapCount += 1;
    // The hint appears at the third tap only. The counter goes on rising and is set back only when
    // the view loads, so the hint does not return.
    if (_sliderTapCount != 3) return;
    auto alert = ui::AlertView::create(
        WorkoutScreenTexts::localized("Slide to save session", "Slide to save session"),
        WorkoutScreenTexts::localized("Drag the orange button to the right to stop and save your session.",
                                      "Drag the orange button to the right to stop and save your session."),
        {}, WorkoutScreenTexts::localized("OK", "OK"), {});
    alert->show();
}

// Ends the session and reports whether it was kept. The result is true only if something was
// counted and the save block, if there is one, agreed; for an empty workout the block is not
// called at all.
bool WorkoutViewController::stopWorkoutAndSave() {
    // Set first, so that another unlock notice or a call of stopAndSaveWithoutSummary finds the
    // work already taken.
    _stopped = true;
    stopCountdownTimer();
    if (_firstCountdownCall) {
        _firstCountdownCall->invalidate();
        _firstCountdownCall.reset();
    }
    if (_workout) _workout->stop();
    ZVRizareModule::sharedZVRizareModule()->endGeneratingMotionDetectionNotifications(motionType());
    // Comes after the end of the detection: the emptied list tells the destructor that nothing is
    // left to end.
    removeNotifications();
    // The workout may have been in landscape; from here on the screen asks for portrait.
    _preferredInterfaceOrientation = 1;
    const bool counted = _workout && _workout->totalRepetitions() > 0;
    return counted && (!_stopAndSaveBlock || _stopAndSaveBlock());
}

void WorkoutViewController::stopAndSaveWithoutSummary() {
    // Can be called after the slider has already saved, without saving a second time.
    if (!_stopped) (void)stopWorkoutAndSave();
}

void WorkoutViewController::stopAndSaveSliderUnlocked(const core::Notification&) {
    if (_stopped) return;
    auto self = sharedAs<WorkoutViewController>();
    // The summary stores the closing block while this screen presents it, so the block holds the
    // screen weakly to avoid keeping both alive.
    std::weak_ptr<WorkoutViewController> weak = self;
    auto closeWorkout = [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // The screen lives until its dismissal callback has run.
        screen->dismissViewControllerAnimated(false, [screen] {
            if (screen->_didDismissBlock) screen->_didDismissBlock();
        });
    };
    // The summary settles the record against the store before the workout goes into it, and
    // shows only a workout that the store took.
    std::shared_ptr<SessionSummaryViewController> summary;
    if (_workout && _workout->totalRepetitions() > 0) {
        summary = SessionSummaryViewController::loadFromNib();
        summary->setSession(_workout);
    }
    // Nothing counted or not saved: the screen closes without a summary. Otherwise it stays
    // underneath until the summary's close block runs.
    if (!stopWorkoutAndSave() || !summary) {
        closeWorkout();
        return;
    }
    summary->setOnCloseBlock(closeWorkout);
    summary->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    presentViewController(summary, true);
}

// ---- Orientation ----

bool WorkoutViewController::shouldAutorotate() const {
    // Types 3 and 4 are done in landscape and may turn between its two sides; the others stay in
    // portrait.
    return workoutType() == 3 || workoutType() == 4;
}

unsigned WorkoutViewController::supportedInterfaceOrientations() const {
    // A mask with one bit per orientation, the bit's position being the orientation's number.
    if (workoutType() == 3 || workoutType() == 4)
        return (1u << device::kOrientationLandscapeRight) | (1u << device::kOrientationLandscapeLeft);
    return 1u << device::kOrientationPortrait;
}

int WorkoutViewController::preferredInterfaceOrientationForPresentation() const {
    // Zero means not chosen yet, as before viewDidLoad, and the type decides. After
    // stopWorkoutAndSave the stored 1 wins, even for a landscape type.
    if (_preferredInterfaceOrientation) return _preferredInterfaceOrientation;
    return (workoutType() == 3 || workoutType() == 4) ? 4 : 1;
}

void WorkoutViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
    RizareViewController::didRotateFromInterfaceOrientation(fromOrientation);
    const int orientation = interfaceOrientation();
    // Passed on at each turn so that the motion module works with the orientation now on screen.
    ZVRizareModule::sharedZVRizareModule()->setInterfaceOrientation(orientation);
    updateStatusBarForOrientation();
    layout();
}

// Hidden only on a phone in one of the two landscape orientations, 3 and 4; a tablet keeps its
// status bar.
bool WorkoutViewController::prefersStatusBarHidden() const {
    const int orientation = interfaceOrientation();
    return !DeviceUtils::isIPad() && (orientation == 3 || orientation == 4);
}

void WorkoutViewController::updateStatusBarForOrientation() {
    // Applied both ways: as the application's own setting and through the screen's wish.
    if (!DeviceUtils::isIPad()) ui::StatusBar::setHidden(prefersStatusBarHidden());
    setNeedsStatusBarAppearanceUpdate();
}
