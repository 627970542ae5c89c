/*
 * Shows the line about the terms of service as a full-width button with a small info button on
 * top, both leading to the same action. A tap presents the terms in a navigation controller from
 * the container screen. This view is the delegate of the terms screen and has the container
 * dismiss it when it finishes.
 */
#include "frameworks/me-area/login/TermsOfServiceButtonView.h"

#include "frameworks/me-area/login/ZVUINavigationController.h"

#include "common/ZVEventLog.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Styling/UI.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

#include <algorithm>

UI_DEFINE_CLASS(TermsOfServiceButtonView, "TermsOfServiceButtonView")

void TermsOfServiceButtonView::registerMembers(ui::ClassBuilder<TermsOfServiceButtonView>& c) {
    c.method("openTermsOfService", &TermsOfServiceButtonView::openTermsOfService);
}

std::shared_ptr<TermsOfServiceButtonView>
TermsOfServiceButtonView::create(const std::optional<ui::Color>& mainUIColor,
                                 const std::shared_ptr<ui::ViewController>& containerVC) {
    // The background picture sets the height of the view. Without the picture the height is 0.
    auto image = ui::Image::named(kBackgroundImageName);
    const double height = image ? image->size().height : 0;
    auto view = ui::makeView<TermsOfServiceButtonView>(ui::Rect{0, 0, ui::Screen::bounds().width(), height});
    view->_mainUIColor = mainUIColor;
    view->_containerVC = containerVC;
    // Comes after construction, because setup needs the shared pointer to the view for the button
    // targets and the final bounds for the button's frame.
    view->setup();
    return view;
}

void TermsOfServiceButtonView::setup() {
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    auto self = sharedAs<TermsOfServiceButtonView>();

    _button = ui::Button::create(ui::ButtonType::Custom, bounds());
    _button->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    _button->setBackgroundImage(ui::Image::named(kBackgroundImageName), ui::ControlState::Normal);
    _button->setTitle(localized("By pressing register you agree to our terms of service.",
                                "By pressing register you agree to our terms of service."),
                      ui::ControlState::Normal);
    // The style's small print size applies only from 10 points up: 8 becomes 10, while 12 stays
    // 12.
    _button->titleLabel()->setFont(ui::Font::systemFont(std::max(10.0f, UI::smallPrintFontSize())));
    _button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    _button->addTarget(self, &TermsOfServiceButtonView::openTermsOfService, ui::ControlEvent::TouchUpInside);
    addSubview(_button);

    // Added after the wide button, so it lies in front of it at the top left corner.
    _infoButton = ui::Button::create(ui::ButtonType::InfoLight);
    _infoButton->sizeToFit();
    ui::Rect infoFrame = _infoButton->frame();
    infoFrame.origin = {3, 3};
    // The platform's info button is 22 points square; ours draws no picture of its own.
    if (infoFrame.size.width <= 0 || infoFrame.size.height <= 0) infoFrame.size = {22, 22};
    _infoButton->setFrame(infoFrame);
    _infoButton->addTarget(self, &TermsOfServiceButtonView::openTermsOfService,
                           ui::ControlEvent::TouchUpInside);
    addSubview(_infoButton);
}

void TermsOfServiceButtonView::openTermsOfService() {
    // Logged before the container is checked, so a tap counts even when there is no screen to
    // present from.
    ZVEventLog::sharedLog()->logEvent("Register.Terms.Opened");
    auto container = containerVC();
    if (!container) return;
    auto terms = TermsOfServiceViewController::create();
    // The terms are opened here just for reading. Agreement comes from pressing register, as the
    // button's title says, so no accept button is offered.
    terms->setShouldDisplayAcceptButton(false);
    terms->setDelegate(
        std::static_pointer_cast<TermsOfServiceViewControllerDelegate>(sharedAs<TermsOfServiceButtonView>()));
    terms->setMainUIColor(_mainUIColor);
    container->presentViewController(ZVUINavigationController::create(terms), true);
}

// Both arguments are ignored: the accept flag has no meaning without an accept button, and the
// container takes down whatever it has presented.
void TermsOfServiceButtonView::termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController&,
                                                                               bool) {
    if (auto container = containerVC()) container->dismissViewControllerAnimated(true);
}
