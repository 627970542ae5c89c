/*
 * Takes an e-mail address and has the network engine send a password reset for it. The reset
 * button and the keyboard's return key both lead to sendRequest, which shows the progress box and
 * sends only when no reset is on its way. Success and error callbacks alike become one message,
 * which resetAnswered shows once the form is in front. The state of the request lives in a
 * ZVPasswordResetOnItsWay that can outlast the form, while _hudShowing remembers the box this form
 * put up.
 */
#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"

#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "core/Log.h"
#include "device/Application.h"
#include "sdk/ProgressHUD.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/WhenInFront.h"

UI_DEFINE_CLASS(ZVForgotPasswordViewController, "ZVForgotPasswordViewController")

void ZVForgotPasswordViewController::registerMembers(ui::ClassBuilder<ZVForgotPasswordViewController>& c) {
    using S = ZVForgotPasswordViewController;
    c.outlet("headerLabel", &S::headerLabel)
        .outlet("descriptionLabel", &S::descriptionLabel)
        .outlet("resetPasswordButton", &S::resetPasswordButton)
        .outlet("emailTextField", &S::emailTextField)
        .outlet("cancelButton", &S::cancelButton)
        .method("resetPasswordButtonPressed:", &S::resetPasswordButtonPressed)
        .method("cancelButtonPressed:", &S::cancelButtonPressed);
}

namespace {

void showAlert(const std::string& message) {
    ui::AlertView::create("", message, {}, localized("OK", "OK"))->show();
}

} // namespace

// Forms must be made here: sendRequest uses _reset without a check, and this is where it gets its
// value. Pass the same object to successive forms to let them share one request.
std::shared_ptr<ZVForgotPasswordViewController>
ZVForgotPasswordViewController::create(std::shared_ptr<ZVPasswordResetOnItsWay> reset) {
    auto form = std::make_shared<ZVForgotPasswordViewController>();
    form->_reset = reset ? std::move(reset) : std::make_shared<ZVPasswordResetOnItsWay>();
    return form;
}

void ZVForgotPasswordViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(*this);
    view()->setBackgroundColor(ui::Color::clearColor());
    auto self = sharedAs<ZVForgotPasswordViewController>();
    if (emailTextField) emailTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    // The starting state follows the same rule as later edits, so an address already in the field
    // enables the button at once.
    if (resetPasswordButton)
        resetPasswordButton->setEnabled(ZVHelper::isEmailValid(emailTextField ? emailTextField->text() : ""));

    // An item from the layout is kept; title, target and place in the bar are set in either case.
    if (!cancelButton)
        cancelButton = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Cancel);
    cancelButton->setTitle(localized("Cancel", "Cancel"));
    cancelButton->setTarget(self, &ZVForgotPasswordViewController::cancelButtonPressed);
    navigationItem()->setLeftBarButtonItem(cancelButton);

    if (headerLabel) headerLabel->setText(localized("Forgot password", "Forgot password"));
    if (descriptionLabel)
        descriptionLabel->setText(localized("Enter the email address associated with your Zelvor account.",
                                            "Enter the email address associated with your Zelvor account."));
    if (resetPasswordButton)
        resetPasswordButton->setTitle(localized("Reset Password", "Reset Password"),
                                      ui::ControlState::Normal);

    // A screen of the login flow: restoring the window takes its box down with the flow's (a
    // request cut off meanwhile must not leave the form blocked); its answer is still told.
    std::weak_ptr<ZVForgotPasswordViewController> weak = self;
    // The callback holds the form weakly, so that an observer the form itself registers does not
    // keep it alive.
    _foreground = core::NotificationCenter::defaultCenter().addObserver(
        device::kApplicationWillEnterForegroundNotification, nullptr, [weak](const core::Notification&) {
            if (auto strong = weak.lock()) sdk::ProgressHUD::shared().hide(strong->_hudShowing);
        });

    auto styleSheet = ZVStyleSheet::globalStyleSheet();
    styleSheet->styleElementWithStyles(*this, "ZVForgotPasswordViewController");
    if (resetPasswordButton)
        styleSheet->styleElementWithStyles(*resetPasswordButton,
                                           "ZVForgotPasswordViewController.resetPasswordButton");
}

void ZVForgotPasswordViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (emailTextField) emailTextField->becomeFirstResponder();
}

bool ZVForgotPasswordViewController::textFieldShouldChangeCharactersInRange(ui::TextField& field,
                                                                            ui::TextRange range,
                                                                            const std::string& replacement) {
    std::string edited = field.text();
    // A location past the end would make std::string::replace throw, so the edit is then left out.
    // The length is cut to what remains: location 3 and length 10 in a text of 5 replace 2.
    if (range.location <= edited.size())
        edited.replace(range.location, std::min(range.length, edited.size() - range.location), replacement);
    if (resetPasswordButton) resetPasswordButton->setEnabled(ZVHelper::isEmailValid(edited));
    // Lets the field make the edit, whether or not the address is valid yet.
    return true;
}

bool ZVForgotPasswordViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    // The return key works while the button is disabled, so the address is checked again here.
    if (ZVHelper::isEmailValid(field.text())) sendRequest(field.text());
    return true;
}

// A screen that goes while its reset runs takes the reset's box with it.
ZVForgotPasswordViewController::~ZVForgotPasswordViewController() {
    sdk::ProgressHUD::shared().hide(_hudShowing);
}

// Sends without checking the address: it relies on the button being enabled for a valid one alone.
void ZVForgotPasswordViewController::resetPasswordButtonPressed(const std::shared_ptr<ui::Object>&) {
    if (!emailTextField) return;
    emailTextField->resignFirstResponder();
    sendRequest(emailTextField->text());
}

void ZVForgotPasswordViewController::cancelButtonPressed(const std::shared_ptr<ui::Object>&) {
    dismissViewControllerAnimated(true);
}

// Status 402 is told as an unknown address. Other codes are appended to a general text: 500 gives
// "An error occurred while resetting your password. (500)".
std::string ZVForgotPasswordViewController::messageForError(const ZVNErrorResponse& error) {
    if (error.httpStatusCode() == 402)
        return localized("The entered email was not found. Please enter your email again.",
                         "The entered email was not found. Please enter your email again.");
    return ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(
        "%@ (%d)", "%@ (%d)",
        localized("An error occurred while resetting your password.",
                  "An error occurred while resetting your password."),
        error.httpStatusCode());
}

void ZVForgotPasswordViewController::sendRequest(const std::string& email) {
    // The answer is told on the form that was pressed last, under its box.
    _reset->form = weakAs<ZVForgotPasswordViewController>();
    // Shown before the check below, so that a repeated press brings the box back even when nothing
    // is sent. The new number replaces the one of the earlier box.
    _hudShowing = sdk::ProgressHUD::shared().show(
        localized("Resetting Password ...", "Resetting Password ..."), sharedAs<ui::ViewController>());
    // Pressed again while the reset is on its way (its box went with the return to the
    // foreground, or its form was closed and opened again): a second reset would send a second
    // mail.
    if (_reset->request.isOnItsWay()) {
        core::logInfo("Login", "the password reset sent before is still on its way: its answer is awaited");
        return;
    }
    const uint64_t ticket = _reset->request.send();
    // The callbacks share ownership of the request's state, so it exists until the answer even if
    // the form and the flow are gone by then.
    const std::shared_ptr<ZVPasswordResetOnItsWay> reset = _reset;
    const auto answered = [reset, ticket](const std::string& message) {
        // The ticket ties the answer to this sending; one that the request does not take is
        // dropped and shows no alert.
        if (!reset->request.answered(ticket)) return;
        // The form is looked up when the answer comes, not when the request is sent: a form opened
        // and pressed meanwhile gets it instead of the sender.
        if (auto form = reset->form.lock()) form->resetAnswered(message);
    };
    ZVNetworkEngine::defaultEngine()->resetPasswordOfUserWithEmailSuccessError(
        email,
        [answered](std::shared_ptr<ZVNSuccessResponse>) {
            answered(localized(
                "You will receive an email with instructions on how to reset your password shortly.",
                "You will receive an email with instructions on how to reset your password "
                "shortly."));
        },
        [answered](std::shared_ptr<ZVNErrorResponse> error) {
            // A failure without an error object is told as status 0, so the message ends in "(0)".
            answered(error ? messageForError(*error) : messageForError(ZVNErrorResponse(0, std::nullopt)));
        });
}

void ZVForgotPasswordViewController::resetAnswered(const std::string& message) {
    // The answer belongs to this screen: a person who has left it is not shown it over another;
    // one that a screen came over (a link's) is shown once that screen has gone.
    auto weak = weakAs<ZVForgotPasswordViewController>();
    // Both blocks hold the form weakly and do nothing once it is gone. The first takes the box
    // down and shows the alert; the second takes down the box and tells nothing.
    ui::WhenInFront::run(
        sharedAs<ui::ViewController>(),
        [weak, message] {
            auto self = weak.lock();
            if (!self) return;
            sdk::ProgressHUD::shared().hide(self->_hudShowing);
            showAlert(message);
        },
        [weak] {
            if (auto self = weak.lock()) sdk::ProgressHUD::shared().hide(self->_hudShowing);
        });
}
