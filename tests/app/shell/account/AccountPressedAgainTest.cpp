// A button of the login flow that sends a request, pressed again while its request is on its way
// to the service: the window minimised and restored meanwhile takes the progress box down, and
// the password reset's form may even be closed (Escape) and opened again. The second press sends
// nothing: it shows the box again, with its text, until the answer on its way, which is told
// once. Clicks and keys go as the window sends them (host::Pointer, host::pressEscape).
#include "ScreensOverTheBox.h"

#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"

#include "device/Application.h"

#include <functional>
#include <ostream>

namespace account_test {
namespace {

constexpr char kResetConfirmed[] =
    " | You will receive an email with instructions on how to reset your password shortly.";

class AccountPressedAgainTest;

struct PressedAgain {
    const char* name;
    // The service's call that the button sends, held until the test releases it.
    const char* call;
    // The screen with its form filled in, the button not pressed yet.
    std::function<void(AccountPressedAgainTest&)> reach;
    // The button (looked up afresh: a form opened again is a new screen).
    std::function<std::shared_ptr<ui::View>(AccountPressedAgainTest&)> button;
    // What comes between the press and the call (the social network's page), if anything.
    std::function<void(AccountPressedAgainTest&)> afterFirstPress;
    // The box's text while the request is on its way.
    const char* waiting;
    // What happens after the window's return, before the second press.
    std::function<void(AccountPressedAgainTest&)> meanwhile;
    // Waits for the answer to be told, and looks at it.
    std::function<void(AccountPressedAgainTest&)> told;
};

void PrintTo(const PressedAgain& c, std::ostream* out) {
    *out << c.name;
}

class AccountPressedAgainTest : public ScreensOverTheBoxTest,
                                public ::testing::WithParamInterface<PressedAgain> {
public:
    // For the cases' steps.
    using ScreensOverTheBoxTest::advance;
    using ScreensOverTheBoxTest::annaIsTheNetworkUser;
    using ScreensOverTheBoxTest::click;
    using ScreensOverTheBoxTest::loggedInAsAnna;
    using ScreensOverTheBoxTest::loginFlow;
    using ScreensOverTheBoxTest::loginScreen;
    using ScreensOverTheBoxTest::runFor;
    using ScreensOverTheBoxTest::stepAs;

    void SetUp() override {
        ScreensOverTheBoxTest::SetUp();
        if (repeatSkipped()) return;
        network.setConsent(fakesocial::FakeSocialNetwork::Consent::Redirect);
    }

    // The reset form over the login screen, opened with "Forgot password".
    std::shared_ptr<ZVForgotPasswordViewController> resetForm() {
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            loginFlow()->navController()->presentedViewController());
        return stack ? std::dynamic_pointer_cast<ZVForgotPasswordViewController>(stack->topViewController())
                     : nullptr;
    }
    void openTheResetForm() {
        auto login = loginScreen();
        ASSERT_TRUE(login);
        click(login->forgotPasswordButton);
        ASSERT_TRUE(resetForm()) << driver->dump();
        host::typeText(kAnnaEmail);
    }
    // The e-mail login screen with Anna's address and the password.
    void fillTheLogin(const std::string& password) {
        auto login = loginScreen();
        ASSERT_TRUE(login);
        login->emailTextField->setText(kAnnaEmail);
        login->passwordTextField->setText(password);
    }
    // Allow on the social network's page, which closes then.
    void allowOnThePage() {
        runFor(0.5);
        auto page = loginPage();
        ASSERT_NO_FATAL_FAILURE(clickLink(page, "Allow", false));
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->navigationController()->isBeingDismissed(); },
                                           "the page to close"));
        advance(1);
    }
    // Minimised and restored, as the window's host tells the application.
    static void minimiseAndRestore() {
        testsupport::minimiseAndRestoreTheWindow();
        core::RunLoop::main().runPending();
    }
    // The answer's alert, and its OK once it has faded in.
    void okToTheAlert(const std::string& expected) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !alert().empty(); }, "the answer told"));
        EXPECT_EQ(alert(), expected);
        runFor(1);
        auto shown = ui::AlertView::visibleAlert();
        ASSERT_TRUE(shown);
        click(shown->buttonAtIndex(0));
        EXPECT_EQ(alert(), "");
    }
};

TEST_P(AccountPressedAgainTest, sendsNothingMoreAndTheAnswerOnItsWayIsToldOnce) {
    const PressedAgain& c = GetParam();
    launchApp();
    ASSERT_NO_FATAL_FAILURE(c.reach(*this));
    service->addFault(fakews::Fault::hold(c.call));
    click(c.button(*this), false);
    if (c.afterFirstPress) {
        ASSERT_NO_FATAL_FAILURE(c.afterFirstPress(*this));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->heldAnswerCount() >= 1; }, "the call held"));
    EXPECT_TRUE(hud().isVisible());
    EXPECT_EQ(hud().text(), c.waiting);

    minimiseAndRestore();
    // The window comes back a while later: the next press is one of its own, no part of a double
    // click.
    advance(ui::Window::kBurstInterval + 0.05);
    EXPECT_FALSE(hud().isVisible()) << "the window's return takes the box down";
    if (c.meanwhile) {
        ASSERT_NO_FATAL_FAILURE(c.meanwhile(*this));
    }
    const auto front = delegate->window()->topViewController();
    click(c.button(*this), false);
    advance(1);
    EXPECT_TRUE(hud().isVisible()) << "the second press shows nothing of its wait";
    EXPECT_EQ(hud().text(), c.waiting);
    EXPECT_EQ(delegate->window()->topViewController(), front) << "the second press brought a page of its own";

    service->releaseHeldAnswers();
    ASSERT_NO_FATAL_FAILURE(c.told(*this));
    // Nothing more is told, nor sent (a second request would have waited in the engine's queue
    // behind the first).
    ASSERT_TRUE(testsupport::waitForWorkers());
    runFor(3);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(service->requestsTo(c.call).size(), 1u);
}

const auto resetPasswordPressedAgain = [](const char* name,
                                          std::function<void(AccountPressedAgainTest&)> meanwhile) {
    return PressedAgain{name,
                        "/auth/resetPassword",
                        [](AccountPressedAgainTest& t) { t.openTheResetForm(); },
                        [](AccountPressedAgainTest& t) {
                            auto form = t.resetForm();
                            return form ? form->resetPasswordButton : nullptr;
                        },
                        {},
                        "Resetting Password ...",
                        std::move(meanwhile),
                        [](AccountPressedAgainTest& t) {
                            ASSERT_NO_FATAL_FAILURE(t.okToTheAlert(kResetConfirmed));
                            EXPECT_TRUE(t.resetForm()) << "the form stays open after a reset";
                        }};
};

const PressedAgain kPressedAgain[] = {
    resetPasswordPressedAgain("ResetPassword", {}),
    // The form closed (its Cancel's key) and opened again: the new form waits for the reset.
    resetPasswordPressedAgain("ResetPasswordOnTheFormOpenedAgain",
                              [](AccountPressedAgainTest& t) {
                                  EXPECT_TRUE(host::pressEscape());
                                  t.advance(1);
                                  ASSERT_FALSE(t.resetForm());
                                  t.click(t.loginFlow()->loginViewController()->forgotPasswordButton, false);
                                  t.advance(1);
                                  ASSERT_TRUE(t.resetForm());
                                  host::typeText(kAnnaEmail);
                              }),
    PressedAgain{"Login",
                 "/auth/login",
                 [](AccountPressedAgainTest& t) { t.fillTheLogin("wrong password"); },
                 [](AccountPressedAgainTest& t) { return t.loginFlow()->nextButton; },
                 {},
                 "Logging in...",
                 {},
                 [](AccountPressedAgainTest& t) {
                     ASSERT_NO_FATAL_FAILURE(t.okToTheAlert("Login failed | Incorrect email or password."));
                 }},
    PressedAgain{
        "LoginWithFacebook",
        "/auth/loginFb",
        [](AccountPressedAgainTest& t) {
            ASSERT_NO_FATAL_FAILURE(t.annaIsTheNetworkUser());
            ASSERT_TRUE(t.loginScreen());
        },
        [](AccountPressedAgainTest& t) { return t.loginFlow()->loginViewController()->facebookButton; },
        [](AccountPressedAgainTest& t) { t.allowOnThePage(); },
        "Logging in...",
        {},
        [](AccountPressedAgainTest& t) {
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    t.advance(0.1);
                    return t.loggedInAsAnna();
                },
                "the login"));
        }},
    PressedAgain{"SignUpWithFacebook",
                 "/auth/checkUserExist",
                 [](AccountPressedAgainTest& t) { ASSERT_TRUE(t.loginFlow()); },
                 [](AccountPressedAgainTest& t) { return t.loginFlow()->startViewController()->fbButton; },
                 [](AccountPressedAgainTest& t) { t.allowOnThePage(); },
                 "Connecting to Facebook",
                 {},
                 [](AccountPressedAgainTest& t) {
                     ASSERT_TRUE(testsupport::waitUntil(
                         [&] {
                             t.advance(0.1);
                             return t.stepAs<ZVRegisterEmailViewController>() != nullptr;
                         },
                         "the registration's first step"));
                     EXPECT_EQ(t.loginFlow()->loginModuleStage(),
                               ZVLoginModuleViewController::FacebookRegistrationStage);
                 }}};

INSTANTIATE_TEST_SUITE_P(Buttons, AccountPressedAgainTest, ::testing::ValuesIn(kPressedAgain),
                         [](const ::testing::TestParamInfo<PressedAgain>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace account_test
