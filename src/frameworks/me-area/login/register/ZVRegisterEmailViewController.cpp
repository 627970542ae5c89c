#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"

#include "frameworks/me-area/login/LoginTexts.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVRegisterEmailViewController, "ZVRegisterEmailViewController")

void ZVRegisterEmailViewController::registerMembers(ui::ClassBuilder<ZVRegisterEmailViewController>& c) {
    using S = ZVRegisterEmailViewController;
    c.outlet("emailLabel", &S::emailLabel)
        .outlet("emailTextField", &S::emailTextField)
        .outlet("passwordLabel", &S::passwordLabel)
        .outlet("passwordTextField", &S::passwordTextField)
        .outlet("repeatPasswordLabel", &S::repeatPasswordLabel)
        .outlet("repeatPasswordTextField", &S::repeatPasswordTextField)
        .outlet("errorLabel", &S::errorLabel)
        .outlet("contentView", &S::contentView);
}

namespace {

bool olderThanVersion7() {
    return ZVHelper::iOSVersionAsFloat() < 70;
}

std::string textOf(const std::shared_ptr<ui::TextField>& field) {
    return field ? field->text() : std::string();
}

} // namespace

void ZVRegisterEmailViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.EmailPassword");
    setErrorMessage("");
    if (emailTextField && user()->email()) emailTextField->setText(*user()->email());
    const std::pair<std::shared_ptr<ui::Label>, const char*> labels[] = {
        {emailLabel, "Email"}, {passwordLabel, "Password"}, {repeatPasswordLabel, "Repeat Password"}};
    for (const auto& [label, text] : labels) {
        if (!label) continue;
        label->setText(localized(text, text));
        label->setTextColor(labelColor());
    }
    if (emailTextField) emailTextField->setAccessibilityLabel(localized("Email", "Email"));
    if (passwordTextField) passwordTextField->setAccessibilityLabel(localized("Password", "Password"));
    if (repeatPasswordTextField)
        repeatPasswordTextField->setAccessibilityLabel(localized("Repeat Password", "Repeat Password"));
    auto self = std::static_pointer_cast<ui::TextFieldDelegate>(sharedAs<ZVRegisterEmailViewController>());
    for (const auto& field : {emailTextField, passwordTextField, repeatPasswordTextField})
        if (field) field->setDelegate(self);
    if (showTermsOfServiceInfoView()) addTermsOfServiceLine(0);
    // Last, so that the style sheet has the final word on the step's look.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVRegisterEmailViewController");
}

void ZVRegisterEmailViewController::setErrorMessage(const std::string& message) {
    if (errorLabel) errorLabel->setText(message);
}

void ZVRegisterEmailViewController::moveContent(bool up) {
    if (!contentView || up == _contentViewIsUp) return;
    _contentViewIsUp = up;
    auto content = contentView;
    ui::Rect frame = content->frame();
    frame.origin.x = 0;
    frame.origin.y += up ? -kContentShift : kContentShift;
    ui::View::animate(kContentAnimationDuration, [content, frame] { content->setFrame(frame); });
}

void ZVRegisterEmailViewController::textFieldDidBeginEditing(ui::TextField& field) {
    if (!olderThanVersion7()) return;
    if (&field == passwordTextField.get() || &field == repeatPasswordTextField.get()) {
        moveContent(true);
    } else if (&field == emailTextField.get()) {
        moveContent(false);
    }
}

void ZVRegisterEmailViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field != emailTextField.get()) return;
    _checkedEmailAddress = false;
    _emailExists = false;
    checkIfEmailExists();
}

bool ZVRegisterEmailViewController::textFieldShouldReturn(ui::TextField& field) {
    const std::string password = textOf(passwordTextField);
    const std::string repeated = textOf(repeatPasswordTextField);
    if (&field == emailTextField.get()) {
        setErrorMessage(
            ZVHelper::isEmailValid(field.text())
                ? std::string()
                : localized("Please enter a valid email address!", "Please enter a valid email address!"));
        if (passwordTextField) passwordTextField->becomeFirstResponder();
    } else if (&field == passwordTextField.get()) {
        if (password.empty() && !repeated.empty()) {
            setErrorMessage(localized("Please enter a password!", "Please enter a password!"));
        } else if (!password.empty() && !repeated.empty() && password != repeated) {
            setErrorMessage(localized("Passwords don't match!", "Passwords don't match!"));
        } else if (password == repeated) {
            setErrorMessage("");
        }
        if (repeatPasswordTextField) repeatPasswordTextField->becomeFirstResponder();
    } else if (&field == repeatPasswordTextField.get()) {
        if (password == repeated) {
            setErrorMessage(password.empty()
                                ? localized("Please enter a password!", "Please enter a password!")
                                : std::string());
        } else {
            setErrorMessage(localized("Passwords don't match!", "Passwords don't match!"));
        }
        if (olderThanVersion7()) moveContent(false);
        tellNextStep();
    }
    return true;
}

void ZVRegisterEmailViewController::touchesBegan(const ui::TouchList&, const ui::Event&) {
    for (const auto& field : {emailTextField, passwordTextField, repeatPasswordTextField})
        if (field) field->resignFirstResponder();
    if (olderThanVersion7()) moveContent(false);
}

void ZVRegisterEmailViewController::checkIfEmailExists() {
    if (!emailTextField) return;
    const std::string address = emailTextField->text();
    const uint64_t check = ++_checkGeneration;
    _checkingAddress = address;
    if (!_checkIndicator) {
        _checkIndicator = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
        emailTextField->setRightView(_checkIndicator);
        emailTextField->setRightViewMode(ui::TextFieldViewMode::Always);
    }
    _checkIndicator->startAnimating();

    std::weak_ptr<ZVRegisterEmailViewController> weakSelf = sharedAs<ZVRegisterEmailViewController>();
    ZVNetworkEngine::defaultEngine()->checkIfEmailExistsSuccessError(
        address,
        [weakSelf, check, address](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
            if (auto self = weakSelf.lock())
                self->finishCheck(check, address, true, response && response->credentialExists());
        },
        [weakSelf, check, address](std::shared_ptr<ZVNErrorResponse>) {
            // A failed check lets the user go on: the registration's own answer (460) catches an
            // address that has an account after all.
            if (auto self = weakSelf.lock()) self->finishCheck(check, address, false, false);
        });
}

void ZVRegisterEmailViewController::finishCheck(uint64_t check, const std::string& address, bool,
                                                bool exists) {
    // A newer check owns the indicator and the answer.
    if (check != _checkGeneration) return;
    if (_checkIndicator) {
        _checkIndicator->stopAnimating();
        if (emailTextField) emailTextField->setRightView(nullptr);
        _checkIndicator.reset();
    }
    // The address was edited while the answer was on its way: the answer is about another one.
    if (textOf(emailTextField) != address) return;
    _checkedEmailAddress = true;
    _checkedAddress = address;
    _emailExists = exists;
    tellNextStep();
}

bool ZVRegisterEmailViewController::canGoNext() {
    const std::string password = textOf(passwordTextField);
    const std::string repeated = textOf(repeatPasswordTextField);
    if (password != repeated) {
        setErrorMessage(localized("Passwords don't match!", "Passwords don't match!"));
        return false;
    }
    if (LoginTexts::characterCount(password) < static_cast<size_t>(kMinimumPasswordLength)) {
        setErrorMessage(localized("Please enter a password with at least 6 characters!",
                                  "Please enter a password with at least 6 characters!"));
        return false;
    }
    user()->setPassword(password);
    const std::string address = textOf(emailTextField);
    if (!ZVHelper::isEmailValid(address)) {
        setErrorMessage(
            localized("Please enter a valid email address!", "Please enter a valid email address!"));
        return false;
    }
    // A check counts for the address it was made for.
    if (!_checkedEmailAddress || _checkedAddress != address) {
        // One check per address at a time: its answer asks the flow to go on.
        if (!_checkIndicator || _checkingAddress != address) checkIfEmailExists();
        return false;
    }
    if (_emailExists) {
        setErrorMessage(localized("A user with this email address already exists.",
                                  "A user with this email address already exists."));
        return false;
    }
    user()->setEmail(address);
    setErrorMessage("");
    return true;
}
