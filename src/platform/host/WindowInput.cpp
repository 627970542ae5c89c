#include "host/WindowInput.h"

#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "ui/PickerView.h"
#include "ui/Responder.h"
#include "ui/ScrollView.h"
#include "ui/StatusBar.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace host {

std::shared_ptr<ui::Window> windowAt(ui::Point p) {
    auto shown = ui::Window::visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        (*it)->layoutIfNeeded();
        if ((*it)->hitTest(p - (*it)->frame().origin)) return *it;
    }
    return nullptr;
}

bool scrollWheel(ui::Point at, ui::Point delta) {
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

void Pointer::press(ui::Point at) {
    auto main = ui::Window::mainWindow();
    if (at.y < ui::StatusBar::height() && main && windowAt(at) == main) {
        main->scrollToTop();
        return;
    }
    auto window = windowAt(at);
    if (!window) return;
    _window = window;
    _origin = window->frame().origin;
    _down = true;
    window->sendTouch(ui::TouchPhase::Began, at - _origin);
}

void Pointer::move(ui::Point at) {
    if (!_down) return;
    if (auto window = _window.lock()) window->sendTouch(ui::TouchPhase::Moved, at - _origin);
}

void Pointer::release(ui::Point at) {
    if (!_down) return;
    _down = false;
    auto window = _window.lock();
    _window.reset();
    if (window) window->sendTouch(ui::TouchPhase::Ended, at - _origin);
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

bool playOneSitUp() {
    device::SitUpParameters sitUp;
    sitUp.count = 1;
    sitUp.leadIn = 0.5;
    const int orientation = device::Device::current().interfaceOrientation();
    sitUp.orientation = orientation == device::kOrientationLandscapeRight ? device::kOrientationLandscapeRight
                                                                          : device::kOrientationLandscapeLeft;
    auto source = device::MotionSource::trace();
    if (source) sitUp.deviceMotionAvailable = source->header.deviceMotionAvailable;
    return device::MotionSource::playNow(
        std::make_shared<const device::Trace>(device::makeSitUpTrace(sitUp)));
}

} // namespace host
