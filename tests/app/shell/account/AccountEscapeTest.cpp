// Escape in the window is the Cancel of the page in front of the login flow: the forgot-password
// form and the terms to accept go as their Cancel takes them away, and the flow stays where it
// was; the login screen is not left by it. On the registration's steps it is the bar's Back.
#include "app/shell/AccountFixture.h"

#include "frameworks/me-area/login/TermsOfServiceButtonView.h"
#include "host/WindowInput.h"

namespace account_test {
namespace {

using AccountEscapeTest = AccountTest;

TEST_F(AccountEscapeTest, escapeIsTheCancelOfTheFormOrTermsInFront) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    auto flow = loginFlow();
    auto shownOverFlow = [&] { return flow->navController()->presentedViewController(); };

    // The login screen itself has no Cancel: Escape leaves it as it is.
    EXPECT_FALSE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(flow->navController()->topViewController(), login);

    const struct {
        const char* page;
        std::function<void()> open;
    } pages[] = {
        {"forgot password", [&] { tap(login->forgotPasswordButton); }},
        {"terms to accept",
         [&] {
             flow->navController()->popToRootViewControllerAnimated(false);
             runFor(1);
             ASSERT_TRUE(termsOfLater());
         }},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        ASSERT_NO_FATAL_FAILURE(p.open());
        ASSERT_TRUE(shownOverFlow());
        EXPECT_TRUE(host::pressEscape());
        runFor(1);
        EXPECT_FALSE(shownOverFlow()) << driver->dump();
        EXPECT_EQ(delegate->window()->rootViewController(), flow);
    }
    EXPECT_FALSE(
        core::UserDefaults::standard().boolForKey(TermsOfServiceViewController::kAcceptedTermsOfServiceKey));
}

// Each of the five steps goes back a step, as a click on the bar's Back does, keeping what was
// typed; the first one goes back to the start screen, which Escape then leaves as it is.
// What is in front of a step takes it first.
TEST_F(AccountEscapeTest, escapeIsTheBackOfEveryRegistrationStep) {
    launchApp();
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    ASSERT_NO_FATAL_FAILURE(registerEmailAndNames());
    ASSERT_NO_FATAL_FAILURE(registerBodyDataUpToTheHeight());
    const auto steps = flow->registerViewControllers();
    ASSERT_EQ(steps.size(), 5u);
    auto stack = flow->navController();

    // The terms opened from the last step's line are in front of it: Escape is their Cancel or
    // Done, and the step stays.
    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height && height->termsOfServiceButtonView());
    auto termsInFront = [&] {
        auto top =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        return top && std::dynamic_pointer_cast<TermsOfServiceViewController>(top->topViewController());
    };
    ASSERT_NO_FATAL_FAILURE(tap(height->termsOfServiceButtonView()->button()));
    ASSERT_TRUE(termsInFront()) << driver->dump();
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(termsInFront());
    EXPECT_EQ(step(), height);
    // A second Escape while the step slides away reaches nothing: one step back, not two.
    EXPECT_TRUE(host::pressEscape());
    EXPECT_FALSE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(flow->currentViewControllerIndex(), 3);
    for (int index = 3; index >= 0; --index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(stack->topViewController(), steps[static_cast<size_t>(index)]);
        EXPECT_TRUE(host::pressEscape());
        runFor(1);
        EXPECT_EQ(flow->currentViewControllerIndex(), index - 1);
        if (index > 0) {
            EXPECT_EQ(stack->topViewController(), steps[static_cast<size_t>(index - 1)]);
        }
    }
    EXPECT_EQ(stack->topViewController(), flow->startViewController());
    EXPECT_FALSE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(stack->topViewController(), flow->startViewController());

    // Going on again: the step Escape left still holds what was typed.
    ASSERT_NO_FATAL_FAILURE(tap(flow->startViewController()->emailButton));
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    email->emailTextField->setText("nina@example.com");
    email->passwordTextField->setText("s3cret!");
    email->repeatPasswordTextField->setText("s3cret!");
    next();
    runFor(1);
    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    names->firstNameTextField->setText("Nina");
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(step(), email);
    EXPECT_EQ(email->emailTextField->text(), "nina@example.com");
}

} // namespace
} // namespace account_test
