#include "host/WindowInput.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "ui/Control.h"
#include "ui/DrawnViews.h"
#include "ui/FrameOnScreen.h"
#include "ui/GestureRecognizer.h"
#include "ui/PickerView.h"
#include "ui/Responder.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/StatusBar.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace host {

std::shared_ptr<ui::Window> windowAt(ui::Point p) {
    return ui::Window::windowAt(p);
}

namespace {

bool turnWheel(ui::Point at, ui::Point delta) {
    auto window = windowAt(at);
    if (!window) return false;
    auto hit = window->hitTest(at - window->frame().origin);
    const ui::Point inWindow = at - window->frame().origin;
    for (std::shared_ptr<ui::View> view = hit; view; view = view->superview()) {
        if (auto picker = std::dynamic_pointer_cast<ui::PickerView>(view)) {
            // A row a notch; a finer wheel (a touchpad) still turns it a row.
            const double notches = delta.y / kWheelNotch;
            const int rows =
                notches == 0
                    ? 0
                    : static_cast<int>(std::copysign(std::max(1.0, std::round(std::abs(notches))), notches));
            if (!picker->isHidden() &&
                picker->scrollWheel(picker->convertPointFromView(inWindow, nullptr), rows))
                return true;
            continue;
        }
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
        if (!scroll || !scroll->isScrollEnabled() || scroll->isHidden()) continue;
        ui::Point from = scroll->contentOffset();
        ui::Point mn = scroll->minimumContentOffset(), mx = scroll->maximumContentOffset();
        ui::Point to{std::clamp(from.x + delta.x, mn.x, mx.x), std::clamp(from.y + delta.y, mn.y, mx.y)};
        // One that is at its end already leaves the wheel to the one around it.
        if (to.x == from.x && to.y == from.y) continue;
        scroll->setContentOffset(to, false);
        return true;
    }
    return false;
}

// The presses of the burst under way (ui::Window::kBurstInterval, kBurstDistance), in whichever
// window. Main thread only.
struct PressBurst {
    ui::Window::BurstStep last;
    // The view that the burst's first taken press went to, and the part of it (a segment);
    // none taken yet when unset.
    std::weak_ptr<ui::View> view;
    int part = 0;
    bool taken = false;
    // Where the views were drawn, as the person saw them, when the burst began.
    ui::DrawnViews atStart;
};

PressBurst& pressBurst() {
    static PressBurst* burst = new PressBurst; // lives as long as the process
    return *burst;
}

void endPressBurst() {
    pressBurst() = PressBurst{};
    ui::Window::endBurst();
}

// Whether the view asks for the taps that follow its first: a double-tap recogniser on it or
// around it (a control keeps its touches from those around it), a control that listens for a
// repeated touch-down.
bool takesRepeatedTaps(const std::shared_ptr<ui::View>& hit) {
    const auto* control = dynamic_cast<const ui::Control*>(hit.get());
    if (control && control->actionCount(ui::ControlEvent::TouchDownRepeat) > 0) return true;
    for (std::shared_ptr<const ui::View> v = hit; v; v = v->superview()) {
        for (const auto& g : v->gestureRecognizers())
            if (auto* tap = dynamic_cast<const ui::TapGestureRecognizer*>(g.get());
                tap && tap->isEnabled() && tap->numberOfTapsRequired() > 1)
                return true;
        if (control) break;
    }
    return false;
}

// The part of the view that a press at the point of its window presses: the segment of a
// segmented control (each is a button to the person), else the view as a whole.
int partAt(const std::shared_ptr<ui::View>& hit, ui::Point windowPoint) {
    const auto* segments = dynamic_cast<const ui::SegmentedControl*>(hit.get());
    return segments ? segments->segmentAtPoint(segments->convertPointFromView(windowPoint, nullptr)) : 0;
}

// Whether the view was drawn in front at the screen point when the burst began, where it is
// drawn now: no press of the burst brought it there, opened or uncovered it.
bool stoodThereAtStart(const PressBurst& burst, const std::shared_ptr<ui::View>& hit, ui::Point at) {
    if (!hit || burst.atStart.viewAt(at) != hit) return false;
    const std::optional<ui::Rect> then = burst.atStart.areaOf(*hit);
    return then && then == ui::FrameOnScreen::shownViews().areaOf(*hit);
}

} // namespace

bool scrollWheel(ui::Point at, ui::Point delta) {
    if (!turnWheel(at, delta)) return false;
    // What lies under the pointer now is where the person turned it: a press there is one of
    // its own, not the next of the presses before the wheel.
    endPressBurst();
    return true;
}

void Pointer::press(ui::Point at) {
    press(at, core::now());
}

void Pointer::press(ui::Point at, double time) {
    _held = false;
    auto main = ui::Window::mainWindow();
    if (at.y < ui::StatusBar::height() && main && windowAt(at) == main) {
        main->scrollToTop();
        return;
    }
    auto window = windowAt(at);
    PressBurst& burst = pressBurst();
    const bool continues = burst.last.continuesWith(at, time);
    if (!window) return;
    const ui::Point local = at - window->frame().origin;
    window->layoutIfNeeded();
    auto hit = window->hitTest(local);
    const int part = partAt(hit, local);
    bool ofItsOwn = !(continues && burst.taken);
    if (!ofItsOwn) {
        // One press a burst: what the first press did (a switch turned, a row ticked, a segment
        // chosen, a bar slid up under the pointer) is neither undone nor pressed through by the
        // presses after it. Only a view that asks for a double tap gets them where the first
        // went, and another control that stood there all along is pressed on its own.
        const bool sameControl = hit && hit == burst.view.lock() && part == burst.part;
        if (!sameControl && stoodThereAtStart(burst, hit, at)) {
            ofItsOwn = true;
            ui::Window::endBurst();
        } else if (!sameControl) {
            return;
        } else if (!takesRepeatedTaps(hit)) {
            // Held back: it may yet be a drag of the control (a slider, a wheel).
            _window = window;
            _origin = window->frame().origin;
            _down = true;
            _held = true;
            _heldAt = local;
            _heldTime = time;
            return;
        }
    }
    // What the person saw when the burst began, before its first press changes anything.
    if (ofItsOwn) burst.atStart = ui::FrameOnScreen::shownViews();
    _window = window;
    _origin = window->frame().origin;
    _down = true;
    window->sendTouch(ui::TouchPhase::Began, local, time);
    if (ofItsOwn) {
        // Taken when a view took it (not one that went to nothing: a cover in motion, another
        // screen than the burst's).
        burst.taken = window->isTracking();
        burst.view = burst.taken ? hit : nullptr;
        burst.part = part;
    }
}

void Pointer::move(ui::Point at) {
    move(at, core::now());
}

void Pointer::move(ui::Point at, double time) {
    if (!_down) return;
    auto window = _window.lock();
    if (!window) return;
    const ui::Point local = at - _origin;
    if (_held) {
        const ui::Point moved = local - _heldAt;
        if (std::hypot(moved.x, moved.y) <= ui::TapGestureRecognizer::kAllowableMovement) return;
        // A drag: it begins where the button went down.
        _held = false;
        window->sendTouch(ui::TouchPhase::Began, _heldAt, _heldTime);
    }
    window->sendTouch(ui::TouchPhase::Moved, local, time);
}

void Pointer::release(ui::Point at) {
    release(at, core::now());
}

void Pointer::release(ui::Point at, double time) {
    if (!_down) return;
    _down = false;
    auto window = _window.lock();
    _window.reset();
    // A press of a burst that never moved as a drag goes to nothing.
    if (std::exchange(_held, false)) return;
    if (window) window->sendTouch(ui::TouchPhase::Ended, at - _origin, time);
}

void typeText(const std::string& text) {
    if (auto input = ui::Window::frontKeyInput()) input->insertText(text);
}

void pressBackspace() {
    if (auto input = ui::Window::frontKeyInput()) input->deleteBackward();
}

void pressReturn() {
    if (auto input = ui::Window::frontKeyInput()) input->insertText("\n");
}

bool pressEscape() {
    return ui::Window::performEscapeInFront();
}

namespace {

// One synthetic sit-up: lying still for a moment, up and down, lying still again.
constexpr double kSitUpLeadIn = 0.5;
constexpr double kSitUpPeriod = 2.0;

// Sit-ups asked for while one still moves wait for it, each for the one before: starting one
// at once would cut the moving one short, and neither would count. Main thread only.
struct SitUpKey {
    uint64_t playback = 0;   // the playback of the sit-up started last
    double movementEnds = 0; // clock time at which its movement is over
    int waiting = 0;
    std::shared_ptr<core::Timer> timer;
};

SitUpKey& sitUpKey() {
    static SitUpKey* key = new SitUpKey; // its timer may still be scheduled at exit
    return *key;
}

bool startSitUp() {
    device::SitUpParameters sitUp;
    sitUp.count = 1;
    sitUp.leadIn = kSitUpLeadIn;
    sitUp.period = kSitUpPeriod;
    const int orientation = device::Device::current().interfaceOrientation();
    sitUp.orientation = orientation == device::kOrientationLandscapeRight ? device::kOrientationLandscapeRight
                                                                          : device::kOrientationLandscapeLeft;
    auto source = device::MotionSource::trace();
    if (source) sitUp.deviceMotionAvailable = source->header.deviceMotionAvailable;
    if (!device::MotionSource::playNow(std::make_shared<const device::Trace>(device::makeSitUpTrace(sitUp))))
        return false;
    SitUpKey& key = sitUpKey();
    key.playback = device::MotionSource::currentPlayback().id;
    // The next one's own lead-in is the rest between the two.
    key.movementEnds = core::now() + kSitUpLeadIn + kSitUpPeriod;
    return true;
}

// Whether the sit-up started last is still what the feeds play and still moving (or has
// others waiting for it).
bool sitUpMoving() {
    const SitUpKey& key = sitUpKey();
    return key.playback != 0 && device::MotionSource::currentPlayback().id == key.playback &&
           (key.waiting > 0 || core::now() < key.movementEnds);
}

void playWaitingSitUp();

void scheduleWaitingSitUp() {
    SitUpKey& key = sitUpKey();
    if (key.timer) key.timer->invalidate();
    key.timer = core::RunLoop::main().after(std::max(0.0, key.movementEnds - core::now()), playWaitingSitUp);
}

void playWaitingSitUp() {
    SitUpKey& key = sitUpKey();
    key.timer.reset();
    if (key.waiting == 0) return;
    // The feeds stopped (the workout ended) or play something else now: what waited goes.
    if (device::MotionSource::currentPlayback().id != key.playback || !startSitUp()) {
        key.waiting = 0;
        return;
    }
    if (--key.waiting > 0) scheduleWaitingSitUp();
}

} // namespace

bool playOneSitUp() {
    SitUpKey& key = sitUpKey();
    if (sitUpMoving()) {
        ++key.waiting;
        if (!key.timer) scheduleWaitingSitUp();
        return true;
    }
    key.waiting = 0;
    if (key.timer) {
        key.timer->invalidate();
        key.timer.reset();
    }
    return startSitUp();
}

} // namespace host
