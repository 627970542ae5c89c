// The window's keys reach only the screen in front. The fitness diary's link screen opened over
// the e-mail login form or over the registration's e-mail step: typed text, Backspace and
// Return change nothing in the form behind it (no address edited, no login, no registration
// step passed), and once Done has taken the link screen away the form types again where it
// left off, with what was typed kept. Keys go as the window sends them (host::typeText, ...).
#include "app/shell/account/WindowClickFixture.h"

#include "app/partner/MyFitnessPalViewController.h"
#include "core/Locale.h"
#include "device/Application.h"
#include "frameworks/widgets/Styling/UI.h"
#include "host/WindowInput.h"
#include "support/PictureFolder.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/internal/BarSupport.h"

#include <algorithm>
#include <filesystem>

namespace account_test {
namespace {

class AccountKeysInFrontTest : public WindowClickTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam()});
        UI::setupDefaultUIFont();
        AccountTest::SetUp();
        // As in the window: the physical keyboard hides nothing.
        ui::Keyboard::setPhysical(true);
    }
    void TearDown() override {
        ui::Keyboard::setPhysical(false);
        AccountTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        ui::Image::clearCache();
    }

    // Every key a person might try on the link screen, as the window sends them.
    static void typeEverything() {
        host::typeText("XY");
        host::pressBackspace();
        host::pressReturn();
        host::typeText("Z");
        host::pressReturn();
    }

    std::shared_ptr<MyFitnessPalViewController> partnerScreen() const {
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        return stack ? std::dynamic_pointer_cast<MyFitnessPalViewController>(stack->topViewController())
                     : nullptr;
    }
    // The fitness diary's application hands its URL over to the running window.
    void openPartnerScreen() {
        ASSERT_TRUE(device::Application::shared().bringForwardWithURL("mfpzelvorrizare://open"));
        runFor(1);
        ASSERT_TRUE(partnerScreen()) << driver->dump();
    }
    void done() {
        auto screen = partnerScreen();
        ASSERT_TRUE(screen);
        auto item = screen->navigationItem()->leftBarButtonItem();
        auto buttons = driver->findAll([&](const ui::View& v) {
            auto* button = dynamic_cast<const ui::BarButton*>(&v);
            return button && button->item() == item;
        });
        ASSERT_FALSE(buttons.empty());
        click(buttons.front());
        runFor(1);
        ASSERT_FALSE(partnerScreen());
    }
    size_t requestsTo(const std::string& call) const {
        const auto all = service->requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.call == call; }));
    }
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui/keys-in-front");
        EXPECT_TRUE(driver->screenshot((dir / (name + "-" + GetParam() + ".png")).string(), 2.0));
    }
};

TEST_P(AccountKeysInFrontTest, theLinkScreenOverTheLoginFormKeepsItsKeys) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    click(login->emailTextField);
    host::typeText("anna@example.");
    picture("login-1-typing");

    openPartnerScreen();
    typeEverything();
    runFor(1);
    picture("login-2-link-screen");
    EXPECT_TRUE(partnerScreen()) << "the keys took the link screen away";
    EXPECT_EQ(login->emailTextField->text(), "anna@example.");
    EXPECT_TRUE(login->emailTextField->isFirstResponder()) << "Return moved on behind the link screen";

    ASSERT_NO_FATAL_FAILURE(done());
    picture("login-3-after-done");
    EXPECT_EQ(login->emailTextField->text(), "anna@example.");
    host::typeText("com");
    EXPECT_EQ(login->emailTextField->text(), kAnnaEmail);
    host::pressReturn();
    ASSERT_TRUE(login->passwordTextField->isFirstResponder());
    host::typeText(kAnnaPassword);

    // The form filled in: Return behind the link screen logs nobody in.
    openPartnerScreen();
    typeEverything();
    runFor(3);
    EXPECT_EQ(requestsTo("/auth/login"), 0u);
    EXPECT_EQ(delegate->window()->rootViewController(), loginFlow());
    EXPECT_TRUE(partnerScreen());
    EXPECT_EQ(login->passwordTextField->text(), kAnnaPassword);

    ASSERT_NO_FATAL_FAILURE(done());
    host::pressReturn();
    runFor(3);
    EXPECT_EQ(requestsTo("/auth/login"), 1u);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
}

TEST_P(AccountKeysInFrontTest, theLinkScreenOverTheRegistrationFormKeepsItsKeys) {
    launchApp();
    tap(loginFlow()->startViewController()->emailButton);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    click(email->emailTextField);
    host::typeText("nina@example.com");
    host::pressReturn();
    host::typeText("s3cret!");
    host::pressReturn();
    // The service has answered for the address before the password is repeated (else the
    // answer would take the person on).
    runFor(2);
    ASSERT_TRUE(email->repeatPasswordTextField->isFirstResponder());
    host::typeText("s3cret!");
    runFor(1);
    ASSERT_EQ(email->errorLabel->text(), "");
    picture("register-1-typing");

    // Backspace and Return behind the link screen would check the passwords, find that they
    // differ and say so.
    openPartnerScreen();
    typeEverything();
    runFor(3);
    picture("register-2-link-screen");
    EXPECT_EQ(email->repeatPasswordTextField->text(), "s3cret!");
    EXPECT_EQ(email->errorLabel->text(), "") << "a check ran behind the link screen";
    EXPECT_EQ(step(), email);

    ASSERT_NO_FATAL_FAILURE(done());
    picture("register-3-after-done");
    EXPECT_EQ(email->errorLabel->text(), "");
    host::pressBackspace();
    host::typeText("!");
    EXPECT_EQ(email->repeatPasswordTextField->text(), "s3cret!");
    host::pressReturn();
    runFor(2);
    EXPECT_EQ(email->errorLabel->text(), "");
    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names) << "Return did not go on to the names";

    // The step behind the next one keeps no keys either: the birthday's step (its date picker)
    // over the names takes none of them, and Back brings the names' typing back.
    click(names->firstNameTextField);
    host::typeText("Nina");
    host::pressReturn();
    host::typeText("Neu");
    next();
    ASSERT_TRUE(stepAs<ZVRegisterUserInfoViewController>());
    typeEverything();
    runFor(1);
    EXPECT_EQ(names->lastNameTextField->text(), "Neu");
    ASSERT_TRUE(stepAs<ZVRegisterUserInfoViewController>()) << "Return went on behind the birthday";
    tap(loginFlow()->previousButton);
    ASSERT_EQ(step(), names);
    host::pressBackspace();
    host::typeText("u!");
    EXPECT_EQ(names->lastNameTextField->text(), "Neu!");
}

INSTANTIATE_TEST_SUITE_P(Language, AccountKeysInFrontTest, ::testing::Values("en", "de"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace account_test
