/*
 * Runs the login form: it checks the email address and password, shows one error message at a time
 * and hands the next step to a delegate. Pressing return in the password field lowers the content,
 * validates both fields and, if they pass, calls the delegate; the Facebook and forgotten-password
 * buttons go to it directly. Editing with an on-screen keyboard shifts the fields up from frames
 * recorded at load, and touching the view or finishing the password brings them back. A relogin
 * variant adds a banner that explains why the user has to sign in again.
 */
#include "frameworks/me-area/login/ZVLoginViewController.h"

#include "frameworks/me-area/login/LoginTexts.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "core/Format.h"
#include "core/TextCase.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(ZVLoginViewController, "ZVLoginViewController")

void ZVLoginViewController::registerMembers(ui::ClassBuilder<ZVLoginViewController>& c) {
    using S = ZVLoginViewController;
    // The two colours are registered as properties beside the outlets, so they can be read and set
    // by name as well as through the fields.
    c.outlet("containerView", &S::containerView)
        .outlet("facebookButton", &S::facebookButton)
        .outlet("borderLabel", &S::borderLabel)
        .outlet("emailLabel", &S::emailLabel)
        .outlet("emailTextField", &S::emailTextField)
        .outlet("passwordLabel", &S::passwordLabel)
        .outlet("passwordTextField", &S::passwordTextField)
        .outlet("errorLabel", &S::errorLabel)
        .outlet("forgotPasswordButton", &S::forgotPasswordButton)
        .outlet("reloginInfoLabel", &S::reloginInfoLabel)
        .outlet("reloginBackgroundView", &S::reloginBackgroundView)
        .property(
            "forgotPasswordTextColor", [](const S& self) { return self.forgotPasswordTextColor; },
            [](S& self, ui::Color color) { self.forgotPasswordTextColor = color; })
        .property(
            "forgotPasswordShadowColor", [](const S& self) { return self.forgotPasswordShadowColor; },
            [](S& self, ui::Color color) { self.forgotPasswordShadowColor = color; })
        .method("loginWithFacebook:", &S::loginWithFacebook)
        .method("forgotPasswordButtonPressed:", &S::forgotPasswordButtonPressed);
}

std::shared_ptr<ZVLoginViewController> ZVLoginViewController::create(std::shared_ptr<ZVDatabaseUser> user,
                                                                     const std::string& nibName) {
    auto controller = std::make_shared<ZVLoginViewController>();
    controller->_user = std::move(user);
    controller->setNibName(nibName);
    controller->_isRelogin = false;
    // Defaults go in before the style sheet runs, so that a colour it sets replaces them. Styling
    // here, ahead of loading, matters because viewDidLoad copies both colours into the button.
    controller->forgotPasswordTextColor = ui::Color::blackColor();
    controller->forgotPasswordShadowColor = ui::Color::whiteColor();
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*controller, "ZVLoginViewController");
    return controller;
}

unsigned ZVLoginViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

void ZVLoginViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(*this);
    view()->setBackgroundColor(ui::Color::clearColor());
    // An empty message hides the label, so the form opens without an error.
    showErrorMessage("");
    // The flow's text colour is optional; without one the labels are black.
    const ui::Color labelColor = textColor.value_or(ui::Color::blackColor());
    if (emailLabel) emailLabel->setTextColor(labelColor);
    if (passwordLabel) passwordLabel->setTextColor(labelColor);

    if (forgotPasswordButton) {
        forgotPasswordButton->setTitleColor(forgotPasswordTextColor, ui::ControlState::Normal);
        forgotPasswordButton->setTitleShadowColor(forgotPasswordShadowColor, ui::ControlState::Normal);
        // While pressed, the shadow takes the text colour instead of the shadow colour.
        forgotPasswordButton->setTitleShadowColor(forgotPasswordTextColor, ui::ControlState::Highlighted);
    }

    // These frames are the resting positions that moveContent works from. Clearing first keeps a
    // second load from listing the views twice, and views absent from the layout are left out.
    _movingViews.clear();
    for (const auto& moving :
         {std::static_pointer_cast<ui::View>(emailLabel), std::static_pointer_cast<ui::View>(emailTextField),
          std::static_pointer_cast<ui::View>(passwordLabel),
          std::static_pointer_cast<ui::View>(passwordTextField)}) {
        if (moving) _movingViews.emplace_back(moving, moving->frame());
    }

    auto self = sharedAs<ZVLoginViewController>();
    for (const auto& field : {emailTextField, passwordTextField})
        if (field) field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));

    // The flag is read just this once, so it has to be set before the view loads. The banner's
    // wording follows in setTexts().
    if (_isRelogin) showReloginInfo();

    if (facebookButton) {
        if (auto image = ui::Image::named("fb_button_login"))
            facebookButton->setBackgroundImage(image->resizableWithCapInsets({10, 30, 10, 10}),
                                               ui::ControlState::Normal);
        // A long translation shrinks to fit the button, down to size 8, before it would be cut
        // off.
        facebookButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        facebookButton->titleLabel()->setMinimumFontSize(8);
    }

    // The button has already taken its forgotten-password colours above, so a change to those two
    // properties in this pass does not reach it.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVLoginViewController");
    setTexts();
}

void ZVLoginViewController::setTexts() {
    const std::string email = localized("Email", "Email");
    const std::string password = localized("Password", "Password");
    if (emailLabel) emailLabel->setText(email);
    if (passwordLabel) passwordLabel->setText(password);
    if (emailTextField) emailTextField->setAccessibilityLabel(email);
    if (passwordTextField) passwordTextField->setAccessibilityLabel(password);
    // With the English text, "or" is upper-cased and the line reads "OR" between two rows of
    // underscores.
    if (borderLabel)
        borderLabel->setText(core::format("________________  %@  ________________",
                                          core::TextCase::upper(localized("or", "or"))));
    if (forgotPasswordButton)
        forgotPasswordButton->setTitle(localized("Forgot your password?", "Forgot your password?"),
                                       ui::ControlState::Normal);
    if (facebookButton)
        facebookButton->setTitle(localized("Login with Facebook", "Login with Facebook"),
                                 ui::ControlState::Normal);
    if (reloginInfoLabel) {
        // A Facebook user is told that the authentication is invalid; other users, and a missing
        // user record, get the password/email wording.
        const std::string reason =
            _user && _user->isFacebookUser()
                ? localized("Facebook authentication invalid. Please try to login again.",
                            "Facebook authentication invalid. Please try to login again.")
                : localized("It seems that your password/email has changed. Please login again.",
                            "It seems that your password/email has changed. Please login again.");
        reloginInfoLabel->setText(core::format(
            "%@\n%@", reason,
            localized("Or logout to use a different account", "Or logout to use a different account")));
    }
}

void ZVLoginViewController::showErrorMessage(const std::string& message) {
    if (!errorLabel) return;
    errorLabel->setText(message);
    // Text and visibility change together, so passing an empty string is the way to clear an
    // error.
    errorLabel->setHidden(message.empty());
}

bool ZVLoginViewController::validateInput() {
    bool valid;
    // A missing email field is passed as no value, while a missing password field below counts as
    // empty text.
    if (ZVHelper::isEmailValid(emailTextField ? std::optional<std::string>(emailTextField->text())
                                              : std::nullopt)) {
        showErrorMessage("");
        valid = true;
    } else {
        showErrorMessage(
            localized("Please enter a valid email address!", "Please enter a valid email address!"));
        valid = false;
    }
    // This check runs even after a bad address, and its message replaces the first one: with both
    // inputs wrong, the user sees the password error. It can only turn the result to false, so a
    // long enough password never makes up for a bad address.
    if (LoginTexts::characterCount(passwordTextField ? passwordTextField->text() : std::string()) <
        static_cast<size_t>(kMinimumPasswordLength)) {
        showErrorMessage(
            localized("Password must be at least 6 letters!", "Password must be at least 6 letters!"));
        valid = false;
    }
    return valid;
}

void ZVLoginViewController::loginWithFacebook(const std::shared_ptr<ui::Object>&) {
    // The form is not validated here, as a Facebook login needs neither field.
    if (auto d = delegate()) d->loginWithFacebookButtonClicked();
}

void ZVLoginViewController::forgotPasswordButtonPressed(const std::shared_ptr<ui::Object>& sender) {
    if (auto d = delegate()) d->forgotPasswordButtonPressed(sender);
}

void ZVLoginViewController::textFieldDidBeginEditing(ui::TextField&) {
    // Out of the on-screen keyboard's way. A physical keyboard hides nothing, and fields that
    // moved from under the pointer would send the next click past them.
    if (!ui::Keyboard::isPhysical()) moveContent(true);
}

bool ZVLoginViewController::textFieldShouldReturn(ui::TextField& field) {
    if (&field == emailTextField.get()) {
        // A valid address leaves whatever message stands.
        if (!ZVHelper::isEmailValid(field.text()))
            showErrorMessage(
                localized("Please enter a valid email address!", "Please enter a valid email address!"));
        // Focus moves on even when the address is wrong; the error stays visible and
        // validateInput() checks the address again at the end.
        if (passwordTextField) passwordTextField->becomeFirstResponder();
        return true;
    }
    if (&field == passwordTextField.get()) {
        // The keyboard goes and the content comes down before validation, so on failure the
        // message appears with the form back at rest.
        field.resignFirstResponder();
        moveContent(false);
        if (validateInput()) {
            if (auto d = delegate()) d->nextStep(shared_from_this());
        }
    }
    return true;
}

void ZVLoginViewController::touchesBegan(const ui::TouchList&, const ui::Event&) {
    // Both fields are asked to give up focus, since the touch does not tell which one was being
    // edited.
    for (const auto& field : {emailTextField, passwordTextField})
        if (field) field->resignFirstResponder();
    moveContent(false);
}

void ZVLoginViewController::moveContent(bool up) {
    _contentUp = up;
    // The animation block gets its own copy of the list, whose shared pointers keep the views
    // alive while it holds them.
    auto moving = _movingViews;
    auto fading = std::vector<std::shared_ptr<ui::View>>{facebookButton, borderLabel};
    ui::View::animate(kKeyboardAnimationDuration, [moving, fading, up] {
        // The target is worked out from the recorded frame, not the current one, so repeated calls
        // do not add up. A field resting at y 200 goes to 200 - kFieldShift however often it is
        // raised, and lowering returns it to exactly 200.
        for (const auto& [view, downFrame] : moving)
            view->setFrame(up ? downFrame.offsetBy(0, -kFieldShift) : downFrame);
        // The Facebook button and the "or" line do not move; they fade out while the fields are up
        // and return with them.
        for (const auto& view : fading)
            if (view) view->setAlpha(up ? 0 : 1);
    });
}

void ZVLoginViewController::showReloginInfo() {
    if (reloginInfoLabel) reloginInfoLabel->setHidden(false);
    if (!reloginBackgroundView) return;
    reloginBackgroundView->setHidden(false);
    // The known address is filled in to spare the user typing it; without a user or a stored
    // address the field is left as it is.
    if (_user && _user->email() && emailTextField) emailTextField->setText(*_user->email());
    const ui::Rect shown = reloginBackgroundView->frame();
    // The banner starts one full height above its layout position and slides down into it. With a
    // frame at y 0 and height 80, it starts at y -80 and ends at 0.
    reloginBackgroundView->setFrame(shown.offsetBy(0, -shown.height()));
    auto background = reloginBackgroundView;
    ui::View::animate(kReloginSlideDuration, 0, ui::AnimationOption::CurveEaseOut,
                      [background, shown] { background->setFrame(shown); });
}
