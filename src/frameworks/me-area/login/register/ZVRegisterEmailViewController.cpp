/*
 * Collects an e-mail address and a password typed twice, and lets the flow go on only after the
 * web service was asked about that very address. Leaving the address field, or a canGoNext call
 * with no answer for the current text, starts checkIfEmailExists; finishCheck stores the result
 * and calls tellNextStep, so that a later canGoNext can succeed from the stored result.
 * _checkGeneration, _checkingAddress and _checkedAddress keep a late answer from being taken for
 * newer text. Messages go through showHint, whose stored Hint lets fieldChanged withdraw one that
 * no longer holds.
 */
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

// On the scale used here version 7 is 70. Below it, this step itself moves its content up and down
// as the fields are edited.
bool olderThanVersion7() {
    return ZVHelper::iOSVersionAsFloat() < 70;
}

// A field that the layout does not provide reads as empty text, so callers need no null test of
// their own.
std::string textOf(const std::shared_ptr<ui::TextField>& field) {
    return field ? field->text() : std::string();
}

} // namespace

void ZVRegisterEmailViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.EmailPassword");
    showHint(Hint::None);
    // The stored address is optional and may be dereferenced only after this test; without one the
    // field is left as it is.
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
    for (const auto& field : {emailTextField, passwordTextField, repeatPasswordTextField}) {
        if (!field) continue;
        field->setDelegate(self);
        // All three fields report their edits, because a password message depends on both password
        // fields and an address message on the first one.
        field->addTarget(sharedAs<ZVRegisterEmailViewController>(),
                         &ZVRegisterEmailViewController::fieldChanged, ui::ControlEvent::EditingChanged);
    }
    if (showTermsOfServiceInfoView()) addTermsOfServiceLine(0);
    // Last, so that the style sheet has the final word on the step's look.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVRegisterEmailViewController");
}

// The hint is recorded even when there is no error label. Messages must be set through here: text
// written straight to the label would leave _hint behind, and fieldChanged would judge the wrong
// message.
void ZVRegisterEmailViewController::showHint(Hint hint) {
    _hint = hint;
    if (!errorLabel) return;
    switch (hint) {
    case Hint::None:
        errorLabel->setText("");
        break;
    case Hint::InvalidAddress:
        errorLabel->setText(
            localized("Please enter a valid email address!", "Please enter a valid email address!"));
        break;
    case Hint::AddressTaken:
        errorLabel->setText(localized("A user with this email address already exists.",
                                      "A user with this email address already exists."));
        break;
    case Hint::NoPassword:
        errorLabel->setText(localized("Please enter a password!", "Please enter a password!"));
        break;
    case Hint::PasswordsDiffer:
        errorLabel->setText(localized("Passwords don't match!", "Passwords don't match!"));
        break;
    case Hint::PasswordTooShort:
        errorLabel->setText(localized("Please enter a password with at least 6 characters!",
                                      "Please enter a password with at least 6 characters!"));
        break;
    }
}

// Tests the condition behind a message against what the fields hold now, not what they held when
// it was shown. None holds at all times, so fieldChanged has nothing to clear when no message is
// up.
bool ZVRegisterEmailViewController::hintHolds(Hint hint) const {
    const std::string address = textOf(emailTextField);
    const std::string password = textOf(passwordTextField);
    const std::string repeated = textOf(repeatPasswordTextField);
    const auto shortPassword = [](const std::string& text) {
        return LoginTexts::characterCount(text) < static_cast<size_t>(kMinimumPasswordLength);
    };
    switch (hint) {
    case Hint::None:
        return true;
    case Hint::InvalidAddress:
        return !ZVHelper::isEmailValid(address);
    case Hint::AddressTaken:
        // The answer speaks only for the address it was made for. Changing one letter of a taken
        // address makes this false and the message goes; typing the letter back does not restore
        // it, since fieldChanged only clears.
        return _checkedEmailAddress && _emailExists && _checkedAddress == address;
    case Hint::NoPassword:
        return password.empty();
    case Hint::PasswordsDiffer:
        return password != repeated;
    case Hint::PasswordTooShort:
        // One short field is enough to keep the message: with abcdef and abcde the counts are 6
        // and 5, so it stays until the second field reaches 6 as well.
        return shortPassword(password) || shortPassword(repeated);
    }
    return false;
}

void ZVRegisterEmailViewController::fieldChanged() {
    // A message that the fields no longer bear out goes; none takes its place while the person
    // types: the next return or "Next" says what is still wrong.
    if (!hintHolds(_hint)) showHint(Hint::None);
}

void ZVRegisterEmailViewController::moveContent(bool up) {
    // The shift is relative to the current frame, so a repeated call in the same direction must do
    // nothing. From y 100, up gives 57 and down gives 100 again; without this test a second up
    // would give 14.
    if (!contentView || up == _contentViewIsUp) return;
    // Set before the animation starts, so a call made while it runs already sees the new position.
    _contentViewIsUp = up;
    auto content = contentView;
    ui::Rect frame = content->frame();
    frame.origin.x = 0;
    frame.origin.y += up ? -kContentShift : kContentShift;
    ui::View::animate(kContentAnimationDuration, [content, frame] { content->setFrame(frame); });
}

void ZVRegisterEmailViewController::textFieldDidBeginEditing(ui::TextField& field) {
    if (!olderThanVersion7()) return;
    // Going from one password field to the other asks for up again, which moveContent ignores.
    if (&field == passwordTextField.get() || &field == repeatPasswordTextField.get()) {
        moveContent(true);
    } else if (&field == emailTextField.get()) {
        moveContent(false);
    }
}

void ZVRegisterEmailViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field != emailTextField.get()) return;
    // The old answer is dropped before the new check starts, even if the address is unchanged.
    // Until finishCheck runs, canGoNext therefore cannot pass on the earlier result.
    _checkedEmailAddress = false;
    _emailExists = false;
    checkIfEmailExists();
}

bool ZVRegisterEmailViewController::textFieldShouldReturn(ui::TextField& field) {
    const std::string password = textOf(passwordTextField);
    const std::string repeated = textOf(repeatPasswordTextField);
    if (&field == emailTextField.get()) {
        // A malformed address is reported, but the focus still moves on; canGoNext is what holds
        // the user back.
        showHint(ZVHelper::isEmailValid(field.text()) ? Hint::None : Hint::InvalidAddress);
        if (passwordTextField) passwordTextField->becomeFirstResponder();
    } else if (&field == passwordTextField.get()) {
        // A password with an empty repetition matches none of the three cases and leaves the
        // current message alone, since the user has yet to type the second one. Two empty fields
        // count as equal and clear it.
        if (password.empty() && !repeated.empty()) {
            showHint(Hint::NoPassword);
        } else if (!password.empty() && !repeated.empty() && password != repeated) {
            showHint(Hint::PasswordsDiffer);
        } else if (password == repeated) {
            showHint(Hint::None);
        }
        if (repeatPasswordTextField) repeatPasswordTextField->becomeFirstResponder();
    } else if (&field == repeatPasswordTextField.get()) {
        // Unlike in the first password field, two empty fields are reported here, as this is the
        // last field of the step.
        if (password == repeated) {
            showHint(password.empty() ? Hint::NoPassword : Hint::None);
        } else {
            showHint(Hint::PasswordsDiffer);
        }
        if (olderThanVersion7()) moveContent(false);
        // Asked for even when a message was just set; canGoNext makes its own tests and may
        // replace that message.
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
    // Each check takes the next number and both callbacks carry it. If check 1 is still open when
    // check 2 starts, the answer to 1 finds the counter at 2 and is dropped by finishCheck.
    const uint64_t check = ++_checkGeneration;
    _checkingAddress = address;
    // The indicator also serves as the mark of a running check, read by isCheckingEmail and
    // canGoNext. A check that starts during another one reuses it.
    if (!_checkIndicator) {
        _checkIndicator = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
        emailTextField->setRightView(_checkIndicator);
        emailTextField->setRightViewMode(ui::TextFieldViewMode::Always);
    }
    _checkIndicator->startAnimating();

    // The callbacks hold the controller weakly, so a pending request does not keep a closed step
    // alive; an answer that comes after its end is ignored.
    std::weak_ptr<ZVRegisterEmailViewController> weakSelf = sharedAs<ZVRegisterEmailViewController>();
    ZVNetworkEngine::defaultEngine()->checkIfEmailExistsSuccessError(
        address,
        [weakSelf, check, address](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
            // An answer without a response object counts as no existing account.
            if (auto self = weakSelf.lock())
                self->finishCheck(check, address, true, response && response->credentialExists());
        },
        [weakSelf, check, address](std::shared_ptr<ZVNErrorResponse>) {
            // A failed check lets the user go on: the registration's own answer (460) catches an
            // address that has an account after all.
            if (auto self = weakSelf.lock()) self->finishCheck(check, address, false, false);
        });
}

// Both outcomes of a check end here. A failed one arrives with exists false and is stored like an
// answer that found no account, which lets canGoNext pass for this address.
void ZVRegisterEmailViewController::finishCheck(uint64_t check, const std::string& address, bool,
                                                bool exists) {
    // A newer check owns the indicator and the answer.
    if (check != _checkGeneration) return;
    // Cleared before the address is compared, so that the indicator also goes when the answer is
    // discarded below. Were it left in place, canGoNext would take the check for running and not
    // start another for the same address.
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
    // Must follow the three assignments, because canGoNext reads them to decide without asking the
    // service again.
    tellNextStep();
}

// Local tests come first and the service is asked last, so no request is started from here for
// input that is already known to be wrong. Returning false can mean a wrong entry or a check still
// under way; in the second case no message is shown.
bool ZVRegisterEmailViewController::canGoNext() {
    const std::string password = textOf(passwordTextField);
    const std::string repeated = textOf(repeatPasswordTextField);
    // Compared before the length: abc and abcd report a difference, while abc twice reports a
    // password that is too short.
    if (password != repeated) {
        showHint(Hint::PasswordsDiffer);
        return false;
    }
    if (LoginTexts::characterCount(password) < static_cast<size_t>(kMinimumPasswordLength)) {
        showHint(Hint::PasswordTooShort);
        return false;
    }
    // The password reaches the user object before the address is tested, so it may be stored
    // although the step returns false. The address is stored only when everything has passed.
    user()->setPassword(password);
    const std::string address = textOf(emailTextField);
    if (!ZVHelper::isEmailValid(address)) {
        showHint(Hint::InvalidAddress);
        return false;
    }
    // A check counts for the address it was made for.
    if (!_checkedEmailAddress || _checkedAddress != address) {
        // Everything looked at so far is right: no earlier message stays while the service is
        // asked. One check per address at a time: its answer asks the flow to go on.
        showHint(Hint::None);
        if (!_checkIndicator || _checkingAddress != address) checkIfEmailExists();
        return false;
    }
    if (_emailExists) {
        showHint(Hint::AddressTaken);
        return false;
    }
    user()->setEmail(address);
    showHint(Hint::None);
    return true;
}
