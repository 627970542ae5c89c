/*
 * Asks for the first and last name and writes them, trimmed, to the user object. The return key
 * leads from the first field to the second and from there to tellNextStep, showing a message for
 * an empty field on the way without stopping. canGoNext is the test that decides: it works on the
 * trimmed texts and stores each name as soon as it has passed.
 */
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"

#include "frameworks/me-area/login/LoginTexts.h"

#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(ZVRegisterNameViewController, "ZVRegisterNameViewController")

void ZVRegisterNameViewController::registerMembers(ui::ClassBuilder<ZVRegisterNameViewController>& c) {
    using S = ZVRegisterNameViewController;
    c.outlet("firstNameLabel", &S::firstNameLabel)
        .outlet("firstNameTextField", &S::firstNameTextField)
        .outlet("lastNameLabel", &S::lastNameLabel)
        .outlet("lastNameTextField", &S::lastNameTextField)
        .outlet("errorLabel", &S::errorLabel);
}

unsigned ZVRegisterNameViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

void ZVRegisterNameViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.Name");
    // The stored names are filled in together, and only if there is a first name that is not
    // empty; a missing last name then becomes empty text.
    if (user()->firstname() && !user()->firstname()->empty()) {
        if (firstNameTextField) firstNameTextField->setText(user()->firstname().value_or(""));
        if (lastNameTextField) lastNameTextField->setText(user()->lastname().value_or(""));
    }
    setErrorMessage("");
    const std::string first = localized("First Name", "First Name");
    const std::string last = localized("Last Name", "Last Name");
    for (const auto& [label, text] : {std::pair{firstNameLabel, first}, std::pair{lastNameLabel, last}}) {
        if (!label) continue;
        label->setText(text);
        label->setTextColor(labelColor());
    }
    if (firstNameTextField) firstNameTextField->setAccessibilityLabel(first);
    if (lastNameTextField) lastNameTextField->setAccessibilityLabel(last);
    auto self = std::static_pointer_cast<ui::TextFieldDelegate>(sharedAs<ZVRegisterNameViewController>());
    // Both fields share this delegate, so textFieldShouldReturn tells them apart by address.
    for (const auto& field : {firstNameTextField, lastNameTextField})
        if (field) field->setDelegate(self);
    // Last, so that the style sheet has the final word on the step's look.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVRegisterNameViewController");
}

void ZVRegisterNameViewController::setErrorMessage(const std::string& message) {
    // An empty message clears the label; without a label in the layout, messages are dropped.
    if (errorLabel) errorLabel->setText(message);
}

bool ZVRegisterNameViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    // This looks at the untrimmed text, so a single blank counts as a name here and is turned down
    // only by canGoNext. The focus moves on in either case.
    if (&field == firstNameTextField.get()) {
        setErrorMessage(field.text().empty()
                            ? localized("Please enter your first name!", "Please enter your first name!")
                            : std::string());
        if (lastNameTextField) lastNameTextField->becomeFirstResponder();
    } else if (&field == lastNameTextField.get()) {
        setErrorMessage(field.text().empty()
                            ? localized("Please enter your last name!", "Please enter your last name!")
                            : std::string());
        // Called even when the last name is empty, with the message already set; canGoNext sets
        // the same one again.
        tellNextStep();
    }
    return true;
}

bool ZVRegisterNameViewController::canGoNext() {
    const std::string first =
        LoginTexts::trimmingBlanksAndTabs(firstNameTextField ? firstNameTextField->text() : "");
    const std::string last =
        LoginTexts::trimmingBlanksAndTabs(lastNameTextField ? lastNameTextField->text() : "");
    // The last name is tested first, so with both fields empty the user is asked for the last
    // name, and for the first name only on the next try.
    if (last.empty()) {
        setErrorMessage(localized("Please enter your last name!", "Please enter your last name!"));
        return false;
    }
    // Stored before the first name is tested, so the user object may hold a new last name although
    // the step returns false.
    user()->setLastname(last);
    if (first.empty()) {
        setErrorMessage(localized("Please enter your first name!", "Please enter your first name!"));
        return false;
    }
    user()->setFirstname(first);
    setErrorMessage("");
    return true;
}
