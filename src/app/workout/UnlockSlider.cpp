/*
 * Turns a plain slider into a slide-to-confirm control. Letting go of the thumb leads to
 * checkUnlocked, which either posts the unlock notice and puts the thumb back after a short wait,
 * or lets it glide back to 0. Both returns run on timers that a new touch cancels, so at most one
 * of them moves the thumb at a time.
 */
#include "app/workout/UnlockSlider.h"

#include "app/workout/UnlockSliderView.h"
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Image.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(UnlockSlider, "UnlockSlider")

void UnlockSlider::registerMembers(ui::ClassBuilder<UnlockSlider>& c) {
    c.method("checkUnlocked", &UnlockSlider::checkUnlocked);
}

namespace {
// Share of the maximum value that counts as the end: with a maximum of 1, letting go at 0.9 or
// beyond unlocks.
constexpr float kUnlockFraction = 0.9f;
constexpr double kResetDelay = 0.5;
constexpr double kSpringDuration = 0.4;
constexpr double kSpringStep = 1.0 / 60;
} // namespace

std::shared_ptr<UnlockSlider> UnlockSlider::create(const ui::Rect& frame) {
    return ui::makeView<UnlockSlider>(frame);
}

UnlockSlider::~UnlockSlider() {
    cancelTimers();
}

void UnlockSlider::initWithFrame(const ui::Rect& frame) {
    ui::Slider::initWithFrame(frame);
    setThumbImage(ui::Image::named("slider_button"), ui::ControlState::Normal);
    setMaximumTrackImage(ui::Image::named("blank"), ui::ControlState::Normal);
    setMinimumTrackImage(ui::Image::named("blank"), ui::ControlState::Normal);
}

ui::Rect UnlockSlider::trackRectForBounds(const ui::Rect& bounds) const {
    if (ui::isLandscape(ui::Screen::interfaceOrientation())) return bounds;
    // Outside landscape the track loses 3 points at each side, so bounds 320 wide give a track of
    // 314.
    return {3, DeviceUtils::isIPad() ? 1.0 : 0.0, bounds.width() - 6, bounds.height()};
}

bool UnlockSlider::beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) {
    // The thumb is the user's again: no pending return may pull it away.
    cancelTimers();
    return ui::Slider::beginTrackingWithTouch(touch, event);
}

void UnlockSlider::endTrackingWithTouch(const ui::Touch* touch, const ui::Event* event) {
    // The base class finishes its tracking before checkUnlocked reads the value and perhaps starts
    // a timer.
    ui::Slider::endTrackingWithTouch(touch, event);
    checkUnlocked();
}

void UnlockSlider::checkUnlocked() {
    cancelTimers();
    if (value() >= kUnlockFraction * maximumValue()) {
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification, this);
        // The thumb rests where it was let go for half a second, then jumps to 0. The timer holds
        // the slider weakly and so does not keep it alive.
        _resetTimer = core::RunLoop::main().after(kResetDelay, [weak = weakAs<UnlockSlider>()] {
            if (auto self = weak.lock()) self->setValue(0, false);
        });
        return;
    }
    springBack();
}

// The platform's slider sets its value at once; the spring-back steps the thumb home along
// an ease-out curve instead.
void UnlockSlider::springBack() {
    _springFrom = value();
    _springStart = core::now();
    _springTimer = core::RunLoop::main().scheduleTimer(
        kSpringStep, true, [weak = weakAs<UnlockSlider>()](core::Timer& timer) {
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            // Progress comes from the clock and not from counting steps, so late or dropped ticks
            // do not lengthen the glide. The clamp makes a tick after the end count as exactly 1.
            double t = std::clamp((core::now() - self->_springStart) / kSpringDuration, 0.0, 1.0);
            // Fast at first, slow at the end: halfway through the time, t = 0.5 gives 0.75, so a
            // thumb let go at 0.8 is already down to 0.2.
            double eased = 1 - (1 - t) * (1 - t);
            self->setValue(static_cast<float>(self->_springFrom * (1 - eased)), false);
            if (t >= 1) {
                self->setValue(0, false);
                timer.invalidate();
            }
        });
}

// May be called with no timer pending.
void UnlockSlider::cancelTimers() {
    if (_resetTimer) _resetTimer->invalidate();
    if (_springTimer) _springTimer->invalidate();
    _resetTimer.reset();
    _springTimer.reset();
}
