// The looks of the workout screen (pause, active, record, record count-down) and its layout.
#include "app/base/ExerciseTexts.h"
#include "app/motion/ZVRizareModule.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/FixedWidthDigitsCounterView.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutScreenTexts.h"
#include "app/workout/WorkoutSetsCountView.h"
#include "app/workout/WorkoutViewController.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>

namespace {

// The platform's default animation length.
constexpr double kDefaultAnimationDuration = 0.2;
// How far below its visible place a record caption waits while the other one shows.
constexpr double kHiddenCaptionOffset = 50;

} // namespace

// Repeat calls return at once, so the views are set up only on entry. The record captions are
// hidden by alpha alone, and _recordCountDownVisible keeps its value, which is why
// switchToActiveState later has to force the record display. The alphas must drop before
// setCaption runs, because the fitting reads them to decide whether the caption may take the whole
// width.
void WorkoutViewController::switchToPauseState(bool animated) {
    if (_state == 1) return;
    _state = 1;
    ZVRizareModule::sharedZVRizareModule()->suppressMotionDetection(true);
    _personalRecordLabel->setAlpha(0);
    _personalRecordValueLabel->setAlpha(0);
    _recordCountdownLabel->setAlpha(0);
    _cracksView->setHidden(true);

    // Without a set, freeTraining is false and the look falls back to the large digits with the
    // caption.
    auto set = displayedSet();
    const bool freeTraining = set && set->isFreeTrainingSet();
    RizareOrangeLabelOnGrayAppearance(_pauseLabel);
    _pauseLabel->setHidden(!freeTraining);
    // Two groups exclude each other here: a free training shows the pause label and the pause
    // counter, any other set the large digits and the second caption. All of them follow the
    // hidden flag of _pauseLabel, so that flag must be set first.
    _pauseCounterView->setHidden(_pauseLabel->isHidden());
    _numberOfRizaresView->setHidden(!_pauseLabel->isHidden());
    _skipPauseLabel->setHidden(false);
    _pauseLabel->setTextColor(WorkoutScreenTexts::pauseTextColor());
    _numberOfRizaresView->setTextColor(WorkoutScreenTexts::pauseTextColor());
    _pauseCounterView->setTextColor(WorkoutScreenTexts::pauseTextColor());
    _numberOfRizaresSubtitle1Label->setHidden(true);
    RizareOrangeLabelOnGrayAppearance(_numberOfRizaresSubtitle1Label);
    RizareOrangeLabelOnGrayAppearance(_numberOfRizaresSubtitle2Label);
    setCaption(WorkoutScreenTexts::localized("PAUSE", "pause"));
    _numberOfRizaresSubtitle2Label->setHidden(!_pauseLabel->isHidden());

    // The closure holds its own pointers to the views and does not need the controller while the
    // animation runs.
    auto background = _counterBackgroundView;
    auto pauseLabel = _pauseLabel;
    auto skipLabel = _skipPauseLabel;
    auto changes = [background, pauseLabel, skipLabel] {
        background->setBackgroundColor(WorkoutScreenTexts::pauseBackground());
        // Raising the alpha undoes the zero set by switchToActiveState. Outside a free training
        // the pause label still stays unseen, since its hidden flag is set.
        pauseLabel->setAlpha(1);
        skipLabel->setAlpha(1);
    };
    if (animated)
        ui::View::animate(0.7, changes);
    else
        changes();
}

// Counterpart of switchToPauseState, with the same guard against repeats. The motion module learns
// the current orientation before detection is let through again. The record caption comes last,
// after the background has changed, and brings the second caption's final fit with it.
void WorkoutViewController::switchToActiveState(bool animated) {
    if (_state == 2) return;
    _state = 2;
    auto module = ZVRizareModule::sharedZVRizareModule();
    module->setInterfaceOrientation(interfaceOrientation());
    module->suppressMotionDetection(false);

    _pauseLabel->setAlpha(0);
    _skipPauseLabel->setAlpha(0);
    _numberOfRizaresView->setTextColor(WorkoutScreenTexts::activeTextColor());
    // Full opacity and the identity transform are restored here, whatever an earlier look or
    // animation left on the digits.
    _numberOfRizaresView->setAlpha(1);
    _numberOfRizaresView->setTransform(ui::Transform());
    _numberOfRizaresView->setHidden(false);
    _pauseLabel->setHidden(true);
    _pauseCounterView->setHidden(true);
    _cracksView->setHidden(true);
    RizareGrayLabelOnOrangeAppearance(_numberOfRizaresSubtitle1Label);
    _numberOfRizaresSubtitle1Label->setText(WorkoutScreenTexts::upper(LocalizedExercisePlural()));
    _numberOfRizaresSubtitle1Label->setHidden(false);
    RizareGrayLabelOnOrangeAppearance(_numberOfRizaresSubtitle2Label);
    setCaption(WorkoutScreenTexts::localized("TO GO", "(exercises) to go"));
    auto set = displayedSet();
    // The caption makes sense only while a set with a goal is unfinished, so it is hidden for no
    // set, a free training or a completed one.
    _numberOfRizaresSubtitle2Label->setHidden(!set || set->isFreeTrainingSet() || set->completed());

    auto background = _counterBackgroundView;
    if (animated) {
        // The completion holds the controller weakly: if the screen is gone after the 0.25
        // seconds, nothing more happens.
        ui::View::animate(
            0.25, [background] { background->setBackgroundColor(WorkoutScreenTexts::activeBackground()); },
            [weak = weakAs<WorkoutViewController>()](bool) {
                if (auto self = weak.lock()) self->switchToPersonalRecordDisplay(true);
            });
    } else {
        background->setBackgroundColor(WorkoutScreenTexts::activeBackground());
        switchToPersonalRecordDisplay(true);
        _cracksView->setHidden(true);
    }
}

// Unforced, this acts only when the record count-down is showing. Force is needed after a pause:
// the flag may already be false while the labels are still at alpha 0, and an unforced call would
// leave them invisible.
void WorkoutViewController::switchToPersonalRecordDisplay(bool force) {
    if (!_recordCountDownVisible && !force) return;
    _recordCountDownVisible = false;
    if (_workout) _personalRecordValueLabel->setText(std::to_string(_workout->personalRecord()));
    auto recordLabel = _personalRecordLabel;
    auto valueLabel = _personalRecordValueLabel;
    auto countdownLabel = _recordCountdownLabel;
    ui::Point recordAt = _personalRecordLabelVisiblePosition;
    ui::Point countdownAt = _recordCountDownLabelVisiblePosition;
    ui::View::animate(kDefaultAnimationDuration, [=] {
        recordLabel->setCenter(recordAt);
        recordLabel->setAlpha(1);
        valueLabel->setAlpha(1);
        // The two captions swap by sliding and fading. With a visible centre at y 453, the
        // outgoing one ends at 503 with alpha 0.
        countdownLabel->setCenter({countdownAt.x, countdownAt.y + kHiddenCaptionOffset});
        countdownLabel->setAlpha(0);
    });
    // The record's caption is on its way in: the caption above makes room for it.
    fitCaptionBesideRecord();
}

// Mirror of switchToPersonalRecordDisplay, except that the record's number is left untouched and
// stays beside whichever caption shows.
void WorkoutViewController::switchToRecordCountDownDisplay(bool force) {
    if (_recordCountDownVisible && !force) return;
    _recordCountDownVisible = true;
    // The caption says what the number near the record means, so it shows with this look.
    _recordCountdownLabel->setHidden(false);
    auto recordLabel = _personalRecordLabel;
    auto countdownLabel = _recordCountdownLabel;
    ui::Point recordAt = _personalRecordLabelVisiblePosition;
    ui::Point countdownAt = _recordCountDownLabelVisiblePosition;
    ui::View::animate(kDefaultAnimationDuration, [=] {
        countdownLabel->setCenter(countdownAt);
        countdownLabel->setAlpha(1);
        recordLabel->setCenter({recordAt.x, recordAt.y + kHiddenCaptionOffset});
        recordLabel->setAlpha(0);
    });
    // The flag set above makes the fitting measure the count-down caption instead of the record's.
    fitCaptionBesideRecord();
}

// Order matters: the strip and the slider take their preferred heights, the centre gets the rest,
// and everything after that is placed in the centre's coordinates. With a height of 568, a strip
// of 40 and a slider of 60, the centre is 468 high.
void WorkoutViewController::layout() {
    auto root = view();
    const ui::Rect bounds = root->bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    const bool tablet = DeviceUtils::isIPad();

    const double stripHeight = _setsCountView->preferredSize().height;
    _setsCountView->setFrame({0, 0, width, stripHeight});
    _setsCountView->layout();
    const double sliderHeight = _unlockSliderView->preferredSize().height;
    _unlockSliderView->setFrame({0, height - sliderHeight, width, sliderHeight});
    // A view shorter than strip and slider together gives a centre of height 0, not a negative
    // one.
    const double centerHeight = std::max(height - stripHeight - sliderHeight, 0.0);
    _centerContentView->setFrame({0, stripHeight, width, centerHeight});

    _bottomLine->setDisableOriginAdjustment(true);
    _bottomLine->setFrame({0, centerHeight - 1, width, 1});
    // The digits are laid out first because their frame is copied to the pause label and its
    // height is used again below.
    _numberOfRizaresView->layout();
    _pauseLabel->setFrame(_numberOfRizaresView->frame());
    _counterBackgroundView->setFrame({0, 0, width, centerHeight});

    const double captionY = centerHeight - (tablet ? 50 : 15);
    // Only the resting places are stored here; the two switch methods move the captions to them.
    // The x comes from the labels themselves, which those methods never shift sideways.
    _personalRecordLabelVisiblePosition = {_personalRecordLabel->center().x, captionY};
    _recordCountDownLabelVisiblePosition = {_recordCountdownLabel->center().x, captionY};
    // The record number stands beside the captions on their baseline, on every device.
    auto baselineBelowCenter = [](const ui::Font& f) { return f.ascender() - f.lineHeight() / 2; };
    // Aligns baselines, not centres. If the caption's baseline lies 4 below its centre and the
    // number's 8 below, the number's centre goes 4 above captionY, and both baselines meet at
    // captionY + 4.
    _personalRecordValueLabel->setCenter(
        {_personalRecordValueLabel->center().x, captionY + baselineBelowCenter(_personalRecordLabel->font()) -
                                                    baselineBelowCenter(_personalRecordValueLabel->font())});

    auto moveTo = [](const std::shared_ptr<ui::View>& v, double y) {
        ui::Rect f = v->frame();
        v->setFrame({f.x(), y, f.width(), f.height()});
    };
    const int orientation = interfaceOrientation();
    if (orientation == 3 || orientation == 4) {
        // Puts the middle of the digits 30 above the middle of the centre: for a centre of 200 and
        // digits of 80, the top is at 30 and the middle at 70. In the other orientations the
        // digits stay where their own layout put them.
        const double counterY = centerHeight / 2 - _numberOfRizaresView->frame().height() / 2 - 30;
        moveTo(_numberOfRizaresView, counterY);
        moveTo(_pauseLabel, counterY);
        moveTo(_numberOfRizaresSubtitle1Label, tablet ? 350 : 125);
        moveTo(_numberOfRizaresSubtitle2Label, tablet ? 390 : 140);
    } else {
        const bool tall = DeviceUtils::isIPhone5();
        moveTo(_numberOfRizaresSubtitle1Label, tablet ? 450 : tall ? 240 : 200);
        moveTo(_numberOfRizaresSubtitle2Label, tablet ? 490 : tall ? 260 : 220);
    }
    // Must come last, since it reads the centre's bounds, the stored resting places and the
    // caption's new y.
    fitCaptionBesideRecord();
}

void WorkoutViewController::setCaption(const std::string& text) {
    _numberOfRizaresSubtitle2Label->setText(text);
    // A longer text needs the room beside the record that the shorter one did not.
    fitCaptionBesideRecord();
}

// Each run starts again from the full width, so a caption narrowed earlier widens once the
// record's caption is gone. Only x and width change; y and height stay as layout set them.
void WorkoutViewController::fitCaptionBesideRecord() {
    // The caption under the counter ("TRAINING COMPLETED", "GET READY") and the record's
    // caption at the bottom right share the lower part of the centre, and in long languages
    // their words would touch. The caption keeps clear of the record's words: centred when it
    // fits there at its smallest size, else in the room left of them; within that room it
    // shrinks as far as its minimum scale allows. While the record's caption is faded out (the
    // count-down, the pauses) the caption has the whole width.
    constexpr double kGap = 8;
    constexpr double kMargin = 8;
    auto caption = _numberOfRizaresSubtitle2Label;
    auto record = _recordCountDownVisible ? _recordCountdownLabel : _personalRecordLabel;
    if (!caption || !record || !_centerContentView) return;
    // Where the record's caption stands when shown (it may be on its way there).
    const ui::Point at =
        _recordCountDownVisible ? _recordCountDownLabelVisiblePosition : _personalRecordLabelVisiblePosition;
    // Only the size is taken from the label's frame, as its position may still be the lowered one.
    const ui::Size size = record->frame().size;
    const ui::Rect shown{at.x - size.width / 2, at.y - size.height / 2, size.width, size.height};
    const double width = _centerContentView->bounds().width();
    ui::Rect frame = caption->frame();
    frame.origin.x = 0;
    frame.size.width = width;
    // Alpha counts as well as the hidden flag, because the looks fade these captions without
    // hiding them.
    const bool recordShown = !record->isHidden() && record->alpha() > 0;
    if (recordShown && frame.intersects(shown)) {
        // The words are measured from the label's right edge. With a width of 320, a right edge at
        // 312 and words 80 wide, room is 224.
        const double recordWords = std::min(record->sizeThatFits({1e6, 1e6}).width, size.width);
        const double room = shown.maxX() - recordWords - kGap;
        const double smallest = caption->sizeThatFits({1e6, 1e6}).width *
                                (caption->adjustsFontSizeToFitWidth() ? caption->minimumScaleFactor() : 1.0);
        // Half the width of a centred caption ending at room: 224 - 160 = 64, so 128 wide from x
        // 96. A text of 200 with minimum scale 0.5 needs 100 and is centred; one that cannot
        // shrink needs 200 and gets x 8, width 216. A room left of the middle makes half negative
        // and leads to the second case too.
        const double half = room - width / 2;
        if (half * 2 >= smallest) {
            frame.origin.x = width / 2 - half;
            frame.size.width = half * 2;
        } else {
            frame.origin.x = kMargin;
            frame.size.width = std::max(room - kMargin, 0.0);
        }
    }
    caption->setFrame(frame);
    // The pause counter shares the caption's place; in the pause look only one of the two is
    // shown.
    _pauseCounterView->setFrame(frame);
}
