// Escape in the window is the Cancel of the page in front of the login flow: the forgot-password
// form and the terms to accept go as their Cancel takes them away, and the flow stays where it
// was; a screen with no Cancel is not left by it.
#include "app/shell/AccountFixture.h"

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

} // namespace
} // namespace account_test
