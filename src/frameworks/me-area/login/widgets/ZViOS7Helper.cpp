/*
 * Sets up a screen's layout edges and navigation bar, and shifts dates between local and UTC clock
 * time without keeping any state.
 */
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "core/Calendar.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

#include <cmath>
#include <cstdint>

void ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(ui::ViewController& controller) {
    controller.setEdgesForExtendedLayout(ui::RectEdge::None);
    // A controller outside a navigation stack gets only the edge setting.
    if (auto stack = controller.navigationController()) stack->navigationBar()->setTranslucent(false);
}

core::Date ZViOS7Helper::timeZoneIndependentDateFromDate(core::Date date) {
    const auto seconds = static_cast<int64_t>(std::trunc(date.timeIntervalSince1970()));
    // The offset is the one in force at the date itself, so daylight saving counts. At +7200
    // seconds, local midnight is 22:00 UTC of the day before, and the sum is 00:00 UTC.
    const int offset = core::Calendar::current().secondsFromGMT(date);
    return core::Date(static_cast<double>(seconds + offset));
}

core::Date ZViOS7Helper::dateFromTimeZoneIndependentDate(core::Date date) {
    const auto seconds = static_cast<int64_t>(std::trunc(date.timeIntervalSince1970()));
    const int offset = core::Calendar::current().secondsFromGMT(date);
    return core::Date(static_cast<double>(seconds - offset));
}
