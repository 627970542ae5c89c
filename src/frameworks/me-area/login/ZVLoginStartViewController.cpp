/*
 * Builds the login flow's opening screen on top of a loaded layout and passes each tap on to a
 * delegate. The layout supplies plain views as placeholders, and loading the view fills them with
 * large buttons whose selectors lead back to the click methods here. Images, icons and the line
 * flag are read during loading, so they have to be set between create() and the first load. The
 * delegate is held weakly, so a tap after it is gone does nothing.
 */
#include "frameworks/me-area/login/ZVLoginStartViewController.h"

#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "core/DispatchQueue.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(ZVLoginStartViewController, "ZVLoginStartViewController")

void ZVLoginStartViewController::registerMembers(ui::ClassBuilder<ZVLoginStartViewController>& c) {
    using S = ZVLoginStartViewController;
    // The click method names must stay equal to the selector strings that viewDidLoad hands to
    // makeBigButton.
    c.outlet("titleImageView", &S::titleImageView)
        .outlet("registerFacebookButton", &S::registerFacebookButton)
        .outlet("registerEmailButton", &S::registerEmailButton)
        .outlet("loginButton", &S::loginButton)
        .outlet("separator1", &S::separator1)
        .outlet("separator2", &S::separator2)
        .outlet("ltButton", &S::ltButton)
        .outlet("activityIndicator", &S::activityIndicator)
        .outlet("fbButton", &S::fbButton)
        .outlet("emailButton", &S::emailButton)
        .outlet("lgButton", &S::lgButton)
        .method("registerFacebookButtonClicked:", &S::registerFacebookButtonClicked)
        .method("registerEmailButtonClicked:", &S::registerEmailButtonClicked)
        .method("loginButtonButtonClicked:", &S::loginButtonButtonClicked)
        .method("laterButtonClicked:", &S::laterButtonClicked);
}

std::shared_ptr<ZVLoginStartViewController>
ZVLoginStartViewController::create(std::shared_ptr<ZVDatabaseUser> user, const std::string& nibName) {
    // The controller has to be owned by a shared_ptr from the start, because makeBigButton calls
    // shared_from_this() to name it as the buttons' target.
    auto controller = std::make_shared<ZVLoginStartViewController>();
    controller->_user = std::move(user);
    controller->setNibName(nibName);
    controller->hideLinesBetweenBigButtons = true;
    return controller;
}

unsigned ZVLoginStartViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

void ZVLoginStartViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
    ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(*this);

    // Black is only the fallback: a colour handed over before loading stays.
    if (!textColor) textColor = ui::Color::blackColor();
    view()->setBackgroundColor(ui::Color::clearColor());

    if (DeviceUtils::isIPad()) {
        auto backdrop = ui::ImageView::create(view()->bounds());
        backdrop->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        backdrop->setImage(ui::Image::named("Default-Portrait"));
        // Index 0 puts the picture behind the layout's own views, so it covers none of the
        // buttons.
        view()->insertSubviewAtIndex(backdrop, 0);
    }

    // Each result is null when the layout lacks the placeholder, which is why the titles below are
    // set behind checks.
    fbButton = makeBigButton(registerFacebookButton, facebookIconImage,
                             "registerFacebookButtonClicked:", ui::Color::whiteColor());
    emailButton = makeBigButton(registerEmailButton, emailIconImage,
                                "registerEmailButtonClicked:", ui::Color::darkGrayColor());
    lgButton =
        makeBigButton(loginButton, loginIconImage, "loginButtonButtonClicked:", ui::Color::darkGrayColor());

    // create() turns this on, so a flow that wants the separators has to clear it before the view
    // loads.
    if (hideLinesBetweenBigButtons) {
        if (separator1) separator1->setHidden(true);
        if (separator2) separator2->setHidden(true);
    }

    if (fbButton)
        fbButton->titleLabel()->setText(localized("Sign up with Facebook", "Sign up with Facebook"));
    if (emailButton)
        emailButton->titleLabel()->setText(localized("Sign up with Email", "Sign up with Email"));
    if (lgButton) lgButton->titleLabel()->setText(localized("I have an Account", "I have an Account"));
    if (ltButton) {
        // Both states get the same text, so the title does not change while the button is held
        // down.
        const std::string later = localized("Remind Me Later", "Remind Me Later");
        ltButton->setTitle(later, ui::ControlState::Normal);
        ltButton->setTitle(later, ui::ControlState::Highlighted);
    }

    auto styleSheet = ZVStyleSheet::globalStyleSheet();
    // Styling comes last, when the outlets are connected, the large buttons exist and their texts
    // are set.
    styleSheet->styleElementWithStyles(*this, "ZVLoginStartViewController");
    if (ltButton) styleSheet->styleElementWithStyles(*ltButton, "ZVLoginStartViewController.ltButton");
}

std::shared_ptr<ZVLargeButton>
ZVLoginStartViewController::makeBigButton(const std::shared_ptr<ui::View>& placeholder,
                                          const std::shared_ptr<ui::Image>& icon, const char* selector,
                                          const ui::Color& color) {
    if (!placeholder) return nullptr;
    // The button takes the placeholder's bounds, not its frame, because it becomes a subview and
    // is placed in the placeholder's own coordinates. A placeholder at (20, 300) sized 280 by 44
    // gives a button at (0, 0) of that size.
    auto button =
        ZVLargeButton::create(placeholder->bounds(), bigButtonBackgroundImageNormal,
                              bigButtonBackgroundImagePressed, icon, false, shared_from_this(), selector);
    button->setTextColor(color);
    button->setTextFont(ui::Font::boldSystemFont(15));
    // The placeholder's own colour would otherwise show behind the button's images.
    placeholder->setBackgroundColor(ui::Color::clearColor());
    placeholder->addSubview(button);
    return button;
}

void ZVLoginStartViewController::registerFacebookButtonClicked(const std::shared_ptr<ui::Object>&) {
    if (auto d = registerDelegate()) d->startFacebookRegisterProcess();
}

void ZVLoginStartViewController::registerEmailButtonClicked(const std::shared_ptr<ui::Object>&) {
    if (auto d = registerDelegate()) d->startEmailRegisterProcess();
}

void ZVLoginStartViewController::loginButtonButtonClicked(const std::shared_ptr<ui::Object>&) {
    if (auto d = registerDelegate()) d->startLoginProcess();
}

void ZVLoginStartViewController::laterButtonClicked(const std::shared_ptr<ui::Object>&) {
    // Told on a later turn of the main loop, so that the spinner shows before the flow ends.
    std::weak_ptr<ZVLoginStartViewController> weakSelf = sharedAs<ZVLoginStartViewController>();
    // The weak pointer keeps a waiting block from prolonging the controller's life; if the
    // controller is gone by then, the delegate is not told.
    core::DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto d = self->registerDelegate()) d->laterButtonWasClicked();
    });
    // The spinner depends on the terms having been accepted, but the delegate is told either way.
    // This runs before the queued block, since that block needs a later turn of the main queue.
    if (TermsOfServiceViewController::acceptedTermsOfService() && activityIndicator) {
        activityIndicator->setHidden(false);
        activityIndicator->startAnimating();
    }
}
