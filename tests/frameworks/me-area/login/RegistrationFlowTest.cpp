// Signing up with e-mail: the five steps with their checks, the bar and the step indicator, the
// registration request and its answers, going back, and answers of the e-mail check that come
// too late.
#include "LoginFlowFixture.h"

#include "frameworks/me-area/login/TermsOfServiceButtonView.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"
#include "frameworks/me-area/login/widgets/ZVStepProgressView.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "core/Calendar.h"
#include "ui/DatePicker.h"
#include "ui/PickerView.h"
#include "ui/SegmentedControl.h"

namespace login_test {
namespace {

constexpr char kNewEmail[] = "nina@example.com";
constexpr char kNewPassword[] = "s3cret!";

class RegistrationFlowTest : public LoginFlowTest {
protected:
    std::string errorOf(const std::shared_ptr<ui::Label>& label) const { return label ? label->text() : "?"; }

    // What the wheel does when the user turns it to the row.
    static void choose(ui::PickerView& picker, int row, int component) {
        picker.selectRow(row, component, false);
        picker.delegate()->pickerViewDidSelectRow(picker, row, component);
    }
};

TEST_F(RegistrationFlowTest, theFiveStepsLeadToTheRegistrationAndTheOwnerHearsOfIt) {
    signUpWithEmail();
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::EmailRegistrationStage);
    ASSERT_EQ(flow->registerViewControllers().size(), 5u);
    EXPECT_EQ(flow->registerHeaderView()->frame(), ui::Rect(0, 0, 320, 73));
    EXPECT_EQ(flow->buttonBarView->frame(), ui::Rect(0, 436, 320, 44));
    EXPECT_EQ(flow->stepProgressView()->frame(), ui::Rect(20, 48, 280, 25));
    EXPECT_EQ(backTitle(), "    Back");
    EXPECT_EQ(nextTitle(), "Next    ");

    fillEmailStep(kNewEmail, kNewPassword, kNewPassword);
    // The address was checked when the field ended editing; the return key of the last field
    // went on.
    ASSERT_TRUE(stepAs<ZVRegisterNameViewController>());
    EXPECT_EQ(flow->currentViewControllerIndex(), 1);
    EXPECT_EQ(flow->stepProgressView()->activeStepIndex(), 1);
    EXPECT_EQ(fake.requestsTo("/auth/checkUserExist").size(), 1u);

    fillNames("  Nina ", "Neu");
    next();
    EXPECT_EQ(flow->user()->firstname(), std::string("Nina"));

    auto info = stepAs<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    info->genderSegmentedControl->setSelectedSegmentIndex(0);
    info->genderSegmentedControl->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
    const core::Date picked = *core::Calendar::current().dateFromComponents(ymd(1990, 5, 17));
    info->birthdayPicker->setDate(picked);
    info->birthdayPicker->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
    next();
    EXPECT_FALSE(flow->user()->genderIsMale());
    EXPECT_EQ(flow->user()->birthday(), ZViOS7Helper::timeZoneIndependentDateFromDate(picked));

    // Weight in pounds: 165.3 lb shown for the default 75 kg; 160.0 lb chosen.
    auto weight = stepAs<ZVRegisterUserCalcViewController>();
    ASSERT_TRUE(weight);
    ui::PickerView& wheel = *weight->weightPicker;
    choose(wheel, 1, ZVRegisterUserCalcViewController::kUnitComponent);
    EXPECT_FALSE(flow->user()->usesMetricSystem());
    EXPECT_EQ(wheel.selectedRowInComponent(0), 131);
    EXPECT_EQ(wheel.selectedRowInComponent(1), 3);
    EXPECT_FLOAT_EQ(flow->user()->weightInKg(), 75.0f);
    choose(wheel, 126, 0);
    choose(wheel, 0, 1);
    EXPECT_FLOAT_EQ(flow->user()->weightInKg(), static_cast<float>(160.0 * 0.45359237));
    next();

    // The last step: in feet, as the user now measures in pounds; "Register" and the terms line.
    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height);
    EXPECT_FALSE(height->isUnitCm());
    EXPECT_EQ(height->heightPicker->selectedRowInComponent(0), 1);
    EXPECT_EQ(height->heightPicker->selectedRowInComponent(1), 11);
    EXPECT_EQ(nextTitle(), "Register    ");
    ASSERT_TRUE(height->termsOfServiceButtonView());
    EXPECT_EQ(height->termsOfServiceButtonView()->frame().maxY(), 436); // right above the bar
    EXPECT_FALSE(termsAccepted());

    next();
    EXPECT_FALSE(flow->isNextEnabled());
    runFor(1);
    ASSERT_EQ(owner->events, (std::vector<std::string>{"registered 1000", "changed 1000", "finished 1000"}));
    EXPECT_TRUE(termsAccepted());
    EXPECT_FALSE(hud().isVisible());
    auto registered = fake.accountWithEmail(kNewEmail);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->password, kNewPassword);
    EXPECT_EQ(registered->userData.value("firstName", ""), "Nina");
    EXPECT_EQ(registered->userData.value("lastName", ""), "Neu");
    EXPECT_EQ(registered->userData.value("gender", ""), "F");
}

// Each rule of the steps with the message it shows; the first broken rule wins.
TEST_F(RegistrationFlowTest, eachStepShowsTheMessageOfTheFirstRuleBroken) {
    signUpWithEmail();
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    struct Case {
        const char* address;
        const char* password;
        const char* repeat;
        const char* message;
    };
    const Case cases[] = {
        {kNewEmail, "abcde", "abcde", "Please enter a password with at least 6 characters!"},
        {kNewEmail, "abcdef", "abcdeg", "Passwords don't match!"},
        {"broken", "abc", "abd", "Passwords don't match!"},
        {"broken", "abcdef", "abcdef", "Please enter a valid email address!"},
        {"nina@example.museum", "abcdef", "abcdef", "Please enter a valid email address!"},
        {kAnnaEmail, "abcdef", "abcdef", "A user with this email address already exists."},
    };
    for (const Case& c : cases) {
        email->emailTextField->setText(c.address);
        email->passwordTextField->setText(c.password);
        email->repeatPasswordTextField->setText(c.repeat);
        next();
        runFor(1); // the existence check, where one is made
        EXPECT_EQ(errorOf(email->errorLabel), c.message) << c.address << " " << c.password;
        EXPECT_EQ(step(), email);
    }
    // Six letters of any script are six characters.
    email->emailTextField->setText(kNewEmail);
    email->passwordTextField->setText("ÄÖÜäöü");
    email->repeatPasswordTextField->setText("ÄÖÜäöü");
    next();
    runFor(1);
    ASSERT_TRUE(stepAs<ZVRegisterNameViewController>());
    EXPECT_EQ(flow->user()->email(), std::string(kNewEmail));

    auto names = stepAs<ZVRegisterNameViewController>();
    const std::pair<std::pair<const char*, const char*>, const char*> nameCases[] = {
        {{"Nina", "   "}, "Please enter your last name!"},
        {{"\t ", "Neu"}, "Please enter your first name!"},
        {{"", ""}, "Please enter your last name!"},
    };
    for (const auto& [input, message] : nameCases) {
        names->firstNameTextField->setText(input.first);
        names->lastNameTextField->setText(input.second);
        next();
        EXPECT_EQ(errorOf(names->errorLabel), message) << input.first << "/" << input.second;
        EXPECT_EQ(step(), names);
    }
    names->firstNameTextField->setText("Nina");
    names->lastNameTextField->setText("Neu");
    next();

    // Older than 13: the present moment minus 13 years is refused, a second earlier accepted.
    auto info = stepAs<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    const core::Date now = core::Date::now();
    const core::Date thirteen = core::Calendar::current().dateByAdding(core::CalendarUnit::Year, -13, now);
    EXPECT_FALSE(ZVRegisterUserInfoViewController::isOldEnough(thirteen, now));
    EXPECT_TRUE(ZVRegisterUserInfoViewController::isOldEnough(thirteen.addingTimeInterval(-1), now));
    // The default birthday shown (13 years and ten days short) is too young.
    next();
    EXPECT_EQ(errorOf(info->errorMsgLabel), "You must be older than 13.");
    EXPECT_EQ(step(), info);
}

TEST_F(RegistrationFlowTest, anExistingAddressAtRegistrationLeadsBackToTheEmailStep) {
    // The check fails (the service is unwell): the user may go on, and the registration's own
    // answer catches the address.
    fake.addFault(fakews::Fault::withStatus(503, "/auth/checkUserExist"));
    signUpWithEmail();
    fillEmailStep(kAnnaEmail, kNewPassword, kNewPassword);
    fillNames("Anna", "Berg");
    goOnToHeightStep();
    next();
    runFor(1);
    EXPECT_EQ(alert(), "Register User failed | A user with this email address already exists.");
    EXPECT_TRUE(stepAs<ZVRegisterEmailViewController>());
    EXPECT_EQ(flow->currentViewControllerIndex(), 0);
    EXPECT_EQ(flow->stepProgressView()->activeStepIndex(), 0);
    EXPECT_EQ(flow->navController()->viewControllers().size(), 2u); // the start screen and step 1
    EXPECT_TRUE(flow->isNextEnabled());
    EXPECT_EQ(nextTitle(), "Next    ");
    EXPECT_EQ(flow->user()->email(), std::string(kAnnaEmail));
    EXPECT_TRUE(owner->events.empty());
    closeAlert();

    // An error of the service's own: told as such, the user stays on the last step.
    auto email = stepAs<ZVRegisterEmailViewController>();
    email->emailTextField->setText(kNewEmail);
    email->passwordTextField->setText(kNewPassword);
    email->repeatPasswordTextField->setText(kNewPassword);
    for (int i = 0; i < 4; ++i) {
        next();
        runFor(0.5);
    }
    ASSERT_TRUE(stepAs<ZVRegisterHeightViewController>());
    fake.addFault(fakews::Fault::withStatus(500, "/auth/register"));
    next();
    runFor(1);
    EXPECT_EQ(alert(), "Register User failed | The service had a problem. Please try again later.");
    EXPECT_TRUE(stepAs<ZVRegisterHeightViewController>());
    EXPECT_TRUE(flow->isNextEnabled());
}

TEST_F(RegistrationFlowTest, backOnTheFirstStepReturnsToTheStartAndANewSignUpShowsWhatWasEntered) {
    signUpWithEmail();
    fillEmailStep(kNewEmail, kNewPassword, kNewPassword);
    fillNames("Nina", "Neu");
    next();
    ASSERT_TRUE(stepAs<ZVRegisterUserInfoViewController>());
    back();
    back();
    EXPECT_EQ(flow->currentViewControllerIndex(), 0);
    back();
    EXPECT_EQ(flow->currentViewControllerIndex(), -1);
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    EXPECT_TRUE(flow->registerViewControllers().empty());
    EXPECT_EQ(flow->registerHeaderView()->frame(), ui::Rect(0, -73, 320, 73));
    EXPECT_EQ(flow->buttonBarView->frame(), ui::Rect(0, 480, 320, 44));
    EXPECT_EQ(flow->navController()->topViewController(), start());
    // Back on the start screen does nothing more.
    flow->previousStep(nullptr);
    EXPECT_EQ(flow->currentViewControllerIndex(), -1);

    tap(start()->emailButton);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    EXPECT_EQ(email->emailTextField->text(), kNewEmail);
    // The password is asked for again.
    EXPECT_EQ(email->passwordTextField->text(), "");
    email->passwordTextField->setText(kNewPassword);
    email->repeatPasswordTextField->setText(kNewPassword);
    next();
    runFor(1);
    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    EXPECT_EQ(names->firstNameTextField->text(), "Nina");
    EXPECT_EQ(names->lastNameTextField->text(), "Neu");
}

// The e-mail check answers the step it was made for, about the address it was made for: an
// answer after the user went back to the start, or for an address since changed, is dropped.
TEST_F(RegistrationFlowTest, aLateAnswerOfTheEmailCheckIsDropped) {
    signUpWithEmail();
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    email->emailTextField->setText(kNewEmail);
    email->passwordTextField->setText(kNewPassword);
    email->repeatPasswordTextField->setText(kNewPassword);
    // "Next" starts the check; before its answer is handled the user goes back to the start.
    flow->nextStep(nullptr);
    EXPECT_TRUE(email->isCheckingEmail());
    flow->previousStep(nullptr);
    runFor(1);
    EXPECT_EQ(flow->currentViewControllerIndex(), -1);
    EXPECT_EQ(flow->navController()->topViewController(), start());
    EXPECT_TRUE(email->checkedEmailAddress()); // the step itself heard the answer

    // Another sign-up: the check starts for one address, the field changes before the answer.
    tap(start()->emailButton);
    email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    email->passwordTextField->setText(kNewPassword);
    email->repeatPasswordTextField->setText(kNewPassword);
    email->emailTextField->setText(kAnnaEmail);
    flow->nextStep(nullptr);
    email->emailTextField->setText(kNewEmail);
    runFor(1);
    EXPECT_FALSE(email->checkedEmailAddress());
    EXPECT_EQ(step(), email);
    EXPECT_EQ(email->errorLabel->text(), "");
    // Going on checks the address now in the field.
    next();
    runFor(1);
    EXPECT_TRUE(stepAs<ZVRegisterNameViewController>());
    EXPECT_EQ(fake.requestsTo("/auth/checkUserExist").back().json.value("email", ""), kNewEmail);
}

TEST_F(RegistrationFlowTest, theTermsLineOpensTheTermsForReadingOnly) {
    signUpWithEmail();
    fillEmailStep(kNewEmail, kNewPassword, kNewPassword);
    fillNames("Nina", "Neu");
    goOnToHeightStep();
    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height && height->termsOfServiceButtonView());
    for (auto button :
         {height->termsOfServiceButtonView()->button(), height->termsOfServiceButtonView()->infoButton()}) {
        tap(button);
        // Presented over the whole flow, from the step.
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            flow->navController()->presentedViewController());
        ASSERT_TRUE(stack);
        auto terms = std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController());
        ASSERT_TRUE(terms);
        EXPECT_FALSE(terms->shouldDisplayAcceptButton());
        EXPECT_TRUE(terms->acceptButton->isHidden());
        EXPECT_EQ(terms->leftBarButtonItem->systemItem(), ui::BarButtonSystemItem::Done);
        terms->cancelButtonPressed();
        runFor(1);
        EXPECT_FALSE(flow->navController()->presentedViewController());
    }
    // Reading the terms accepts nothing.
    EXPECT_TRUE(core::UserDefaults::standard()
                    .objectForKey(TermsOfServiceViewController::kAcceptedTermsOfServiceKey)
                    .isNull());
}

} // namespace
} // namespace login_test
