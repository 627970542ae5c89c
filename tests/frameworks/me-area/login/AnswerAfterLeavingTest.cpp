// Each screen of the login flow that waits for the web service under the progress box: while
// the answer is on its way the box holds the window (the way off the screen does nothing); once
// the person has left the screen anyway (the return to the foreground lets go of the box), the
// answer that comes after that shows nothing over the screen they went to: no alert, no error
// in the box, no box, and that screen goes on working.
#include "LoginFlowFixture.h"

#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"

#include "core/NotificationCenter.h"
#include "device/Application.h"
#include "support/HeldQueue.h"
#include "support/Wait.h"
#include "ui/BarButtonItem.h"
#include "ui/DatePicker.h"

#include <functional>

namespace login_test {
namespace {

class AnswerAfterLeavingTest : public LoginFlowTest {
protected:
    void TearDown() override {
        if (held) held->release();
        engine->setCallback_queue(nullptr);
        LoginFlowTest::TearDown();
    }
    // From here on the web service's answers wait before they reach the flow, until released:
    // to the flow, a service that has not answered yet.
    void holdAnswers() {
        held = std::make_shared<testsupport::HeldQueue>(core::DispatchQueue::main());
        engine->setCallback_queue(held);
    }
    ::testing::AssertionResult answered() {
        return testsupport::waitUntil([&] { return held->heldCount() >= 1; }, "the service's answer");
    }
    // The registration's steps filled in, up to the last one.
    void toTheLastRegistrationStep() {
        signUpWithEmail();
        fillEmailStep("nina@example.com", "s3cret!", "s3cret!");
        fillNames("Nina", "Neu");
        goOnToHeightStep();
    }
    std::shared_ptr<ZVForgotPasswordViewController> resetScreen() const {
        return presentedOnTop<ZVForgotPasswordViewController>();
    }

    std::shared_ptr<testsupport::HeldQueue> held;
};

TEST_F(AnswerAfterLeavingTest, anAnswerAfterTheScreenWasLeftShowsNothingOverTheNextOne) {
    struct Case {
        const char* what;
        // Up to the screen, the service's answer arranged.
        std::function<void()> open;
        // Sends the request.
        std::function<void()> send;
        // What would take the person off the screen (the box holds it).
        std::function<std::shared_ptr<ui::View>()> wayOff;
        // Off the screen once the box has let go; then, whether the screen gone to is the top.
        std::function<void()> leave;
        std::function<bool()> onTheNextScreen;
    };
    std::shared_ptr<ZVLoginViewController> firstForm;
    const Case cases[] = {
        {"the e-mail login, answered with a wrong password",
         [&] {
             show();
             tap(start()->lgButton);
             firstForm = flow->loginViewController();
             firstForm->emailTextField->setText(kAnnaEmail);
             firstForm->passwordTextField->setText("wrong password");
         },
         [&] { next(); }, [&] { return flow->previousButton; },
         [&] {
             back();
             tap(start()->lgButton);
         },
         [&] {
             auto form = flow->loginViewController();
             return form && form != firstForm && flow->navController()->topViewController() == form;
         }},
        {"the registration, answered with a fault",
         [&] {
             toTheLastRegistrationStep();
             fake.addFault(fakews::Fault::withStatus(500, "/auth/register"));
         },
         [&] { next(); }, [&] { return flow->previousButton; }, [&] { back(); },
         [&] { return static_cast<bool>(stepAs<ZVRegisterUserCalcViewController>()); }},
        {"the social-network sign-up, its check failing",
         [&] {
             show();
             fake.addFault(fakews::Fault::withStatus(503, "/auth/checkUserExist"));
         },
         [&] { tap(start()->fbButton); }, [&] { return start()->lgButton; }, [&] { tap(start()->lgButton); },
         [&] { return flow->navController()->topViewController() == flow->loginViewController(); }},
        {"the social-network login, refused by the service",
         [&] {
             show();
             tap(start()->lgButton);
             fake.addFault(fakews::Fault::withStatus(500, "/auth/loginFb"));
         },
         [&] { tap(flow->loginViewController()->facebookButton); }, [&] { return flow->previousButton; },
         [&] { back(); }, [&] { return flow->navController()->topViewController() == start(); }},
        {"the password reset, answered",
         [&] {
             show();
             tap(start()->lgButton);
             tap(flow->loginViewController()->forgotPasswordButton);
             ASSERT_TRUE(resetScreen());
             // Typed, as the button follows what is typed.
             ASSERT_TRUE(driver->type(kAnnaEmail));
         },
         [&] { tap(resetScreen()->resetPasswordButton); },
         [&] { return std::static_pointer_cast<ui::View>(resetScreen()->emailTextField); },
         [&] {
             resetScreen()->cancelButton->sendAction();
             runFor(1);
         },
         [&] { return !flow->navController()->presentedViewController(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner->events.clear();
        social = std::make_shared<ScriptedSocialNetwork>();
        c.open();
        holdAnswers();
        c.send();
        ASSERT_TRUE(answered());
        ASSERT_TRUE(hud().isVisible());
        ASSERT_FALSE(hud().isShowingError());
        auto wayOff = c.wayOff();
        ASSERT_TRUE(wayOff);
        EXPECT_FALSE(driver->tap(wayOff)) << "the box holds the window";
        EXPECT_FALSE(driver->type("x")) << "and its keys";

        core::NotificationCenter::defaultCenter().post(device::kApplicationWillEnterForegroundNotification);
        EXPECT_FALSE(hud().isVisible());
        c.leave();
        ASSERT_TRUE(c.onTheNextScreen());

        held->release();
        runFor(2);
        EXPECT_EQ(alert(), "");
        EXPECT_FALSE(hud().isVisible());
        EXPECT_TRUE(owner->events.empty());
        EXPECT_TRUE(c.onTheNextScreen());
        EXPECT_TRUE(flow->isNextEnabled());
        engine->setCallback_queue(nullptr);
        held.reset();
        fake.clearFaults();
    }

    // The form the person last went back to works as a form: it types, and its Login is
    // answered over it.
    auto form = flow->loginViewController();
    ASSERT_EQ(flow->navController()->topViewController(), form);
    typeInto(form->emailTextField, kAnnaEmail);
    runFor(0.5); // the fields move up for the keyboard
    typeInto(form->passwordTextField, "wrong password");
    EXPECT_EQ(form->emailTextField->text(), kAnnaEmail);
    next();
    runFor(1);
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
}

// The person who stays on the screen after the box let go still hears the answer there.
TEST_F(AnswerAfterLeavingTest, anAnswerToTheScreenStillShownIsShown) {
    show();
    tap(start()->lgButton);
    auto form = flow->loginViewController();
    form->emailTextField->setText(kAnnaEmail);
    form->passwordTextField->setText("wrong password");
    holdAnswers();
    next();
    ASSERT_TRUE(answered());
    core::NotificationCenter::defaultCenter().post(device::kApplicationWillEnterForegroundNotification);
    held->release();
    runFor(1);
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
}

} // namespace
} // namespace login_test
