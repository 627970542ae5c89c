#include "host/WindowInput.h"

#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <algorithm>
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
    for (std::shared_ptr<ui::View> view = hit; view; view = view->superview()) {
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
