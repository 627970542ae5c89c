/*
 * Shows the next training's date, sets and total in a panel, and passes the tap for the training
 * settings on to the home screen. The registered names connect the layout to the members, after
 * which viewDidLoad fills in the localized captions and colours the separators. The value labels
 * are left untouched here. Labels, separators and the home are all held weakly, so each is checked
 * before use.
 */
#include "app/shell/NextTrainingViewController.h"

#include "app/shell/MainViewController.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(NextTrainingViewController, "NextTrainingViewController")

namespace {

// A weakly held outlet: the layout sets it, the view tree keeps the object.
template <class T, class U>
void weakOutlet(ui::ClassBuilder<T>& c, const char* name, std::weak_ptr<U> T::*member) {
    // The getter gives null once the view is gone, and the setter stores the pointer without
    // sharing ownership.
    c.property(
        name, [member](const T& self) { return (self.*member).lock(); },
        [member](T& self, std::shared_ptr<U> value) { self.*member = value; });
}

} // namespace

void NextTrainingViewController::registerMembers(ui::ClassBuilder<NextTrainingViewController>& c) {
    using C = NextTrainingViewController;
    // The strings must match the outlet names in both the phone and the tablet layout.
    weakOutlet(c, "nextTrainingLabel", &C::_nextTrainingLabel);
    weakOutlet(c, "nextTrainingValueLabel", &C::_nextTrainingValueLabel);
    weakOutlet(c, "setsLabel", &C::_setsLabel);
    weakOutlet(c, "setsValueLabel", &C::_setsValueLabel);
    weakOutlet(c, "totalLabel", &C::_totalLabel);
    weakOutlet(c, "totalValueLabel", &C::_totalValueLabel);
    weakOutlet(c, "nextVerticalSeparatorLeftView", &C::_nextVerticalSeparatorLeftView);
    weakOutlet(c, "nextVerticalSeparatorRightView", &C::_nextVerticalSeparatorRightView);
    weakOutlet(c, "nextHorizontalSeparatorView", &C::_nextHorizontalSeparatorView);
    weakOutlet(c, "nextHorizontalColoredSeparatorView", &C::_nextHorizontalColoredSeparatorView);
    // The colon belongs to the action's name and stands for the sender argument.
    c.method("showTrainingSettings:", &C::showTrainingSettings);
}

std::shared_ptr<NextTrainingViewController> NextTrainingViewController::loadFromNib() {
    auto panel = std::make_shared<NextTrainingViewController>();
    if (DeviceUtils::isIPad()) panel->setNibName("NextTrainingViewController~ipad");
    return panel;
}

void NextTrainingViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    auto strings = ZVLocalization::sharedLocalization();
    // Each caption is set only if its label is there, so a layout may leave one out.
    if (auto label = nextTrainingLabel())
        label->setText(strings->localizedStringWithKeyComment("Next Training", "next training day"));
    if (auto label = setsLabel())
        label->setText(strings->localizedStringWithKeyComment("Sets", "sets in training day"));
    if (auto label = totalLabel())
        label->setText(
            strings->localizedStringWithKeyComment("Total", "total number of exercises in trainings day"));
    // The list holds strong pointers, which keep the separators alive while the loop runs.
    for (const auto& separator :
         {nextVerticalSeparatorLeftView(), nextVerticalSeparatorRightView(), nextHorizontalSeparatorView()}) {
        if (!separator) continue;
        // White at 7 percent opacity, so the dark background shows through as a faint line.
        separator->setBackgroundColor(ui::Color::white(1, 0.07));
        separator->setDisableOriginAdjustment(true);
    }
    if (auto colored = nextHorizontalColoredSeparatorView())
        colored->setBackgroundColor(ui::Color::rgb255(255, 212, 0));
}

// The home is reached through a weak pointer, so a tap after it has gone does nothing.
void NextTrainingViewController::showTrainingSettings(const std::shared_ptr<ui::Object>& sender) {
    if (auto screen = _mainScreen.lock()) screen->showTrainingSettings(sender);
}
