// "Logging in..." holds the application's window while the web service keeps the login
// waiting: Back, the form's other buttons, its fields and the window's keys change nothing, by
// the mouse as by touch, so the person stays on the form whose login runs. When the answer
// comes it is told over that form, and the window is the person's again. Clicks and keys go as
// the window sends them (host::Pointer, host::typeText, ...).
#include "app/shell/account/WindowClickFixture.h"

#include "support/Wait.h"
#include "ui/Keyboard.h"

namespace account_test {
namespace {

using AccountWaitingLoginTest = WindowKeyboardTest;

TEST_F(AccountWaitingLoginTest, theBoxHoldsTheWindowUntilTheServiceAnswers) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    auto flow = loginFlow();
    tap(login->emailTextField);
    login->emailTextField->setText(kAnnaEmail);
    login->passwordTextField->setText("wrong password");
    ASSERT_TRUE(login->emailTextField->isFirstResponder());

    // The service keeps the login (from here on the manual clock stays: a worker waits on it).
    service->addFault(fakews::Fault::hold("/auth/login"));
    ASSERT_TRUE(driver->tap(flow->nextButton));
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    core::RunLoop::main().runPending();
    auto& hud = sdk::ProgressHUD::shared();
    ASSERT_TRUE(hud.isVisible());
    EXPECT_EQ(hud.text(), "Logging in...");

    EXPECT_FALSE(driver->tap(flow->previousButton));
    EXPECT_FALSE(driver->tap(login->emailTextField));
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
             flow->previousButton, flow->nextButton, login->passwordTextField, login->forgotPasswordButton,
             login->facebookButton})
        clickNow(view);
    host::typeText("typed");
    host::pressBackspace();
    host::pressReturn();
    core::RunLoop::main().runPending();

    EXPECT_EQ(flow->navController()->topViewController(), login);
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::EmailLoginStage);
    EXPECT_FALSE(flow->navController()->presentedViewController()) << "no password reset";
    EXPECT_EQ(login->emailTextField->text(), kAnnaEmail);
    EXPECT_EQ(login->passwordTextField->text(), "wrong password");
    EXPECT_EQ(service->requestsTo("/auth/login").size(), 1u);
    EXPECT_TRUE(service->requestsTo("/auth/loginFb").empty());
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(alert(), "");

    // The answer comes: told over its own form, and the window is free again.
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alert().empty(); }, "the login's answer"));
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    EXPECT_EQ(flow->navController()->topViewController(), login);
    EXPECT_FALSE(hud.isVisible());
    closeAlert();
    tap(flow->previousButton);
    EXPECT_EQ(flow->navController()->topViewController(), flow->startViewController());
}

} // namespace
} // namespace account_test
