// The hint under the registration's first step, typed into as in the window: a message goes
// as soon as what is typed no longer bears it out, and "Next" says what is still wrong.
#include "app/shell/AccountFixture.h"

#include "host/WindowInput.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"

namespace account_test {
namespace {

using AccountRegistrationHintTest = AccountTest;

constexpr char kTooShort[] = "Please enter a password with at least 6 characters!";

// The keyboard of the machine, as in the window, for one test.
struct PhysicalKeyboard {
    PhysicalKeyboard() { ui::Keyboard::setPhysical(true); }
    ~PhysicalKeyboard() { ui::Keyboard::setPhysical(false); }
};

TEST_F(AccountRegistrationHintTest, theHintFollowsWhatIsTypedIntoTheFirstStep) {
    PhysicalKeyboard keyboard;
    launchApp();
    tap(loginFlow()->startViewController()->emailButton);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    auto hint = [&] { return email->errorLabel->text(); };

    // An address that has an account, then on to the password: the service's answer about the
    // address asks the step to go on, and with no password yet the step says what it needs.
    tap(email->emailTextField);
    host::typeText(kAnnaEmail);
    tap(email->passwordTextField);
    EXPECT_EQ(hint(), kTooShort);
    // Still true while only one of the two is long enough; gone once both are.
    host::typeText("abcdefghi");
    EXPECT_EQ(hint(), kTooShort);
    tap(email->repeatPasswordTextField);
    host::typeText("abc");
    EXPECT_EQ(hint(), kTooShort);
    host::typeText("defghi");
    EXPECT_EQ(hint(), "");

    // One letter taken back: nothing is said while typing, "Next" says it, the letter put back
    // takes it away.
    host::pressBackspace();
    EXPECT_EQ(hint(), "");
    next();
    EXPECT_EQ(hint(), "Passwords don't match!");
    tap(email->repeatPasswordTextField);
    host::typeText("i");
    EXPECT_EQ(hint(), "");

    // The address: its account is told; mending the address takes that back, and so does
    // finishing an address that "Next" found incomplete.
    next();
    EXPECT_EQ(hint(), "A user with this email address already exists.");
    tap(email->emailTextField);
    for (int i = 0; i < 3; ++i)
        host::pressBackspace();
    EXPECT_EQ(hint(), "");
    next();
    EXPECT_EQ(hint(), "Please enter a valid email address!");
    tap(email->emailTextField);
    host::typeText("org");
    EXPECT_EQ(hint(), "");

    // A free address: "Next" goes on once the service has said so.
    next();
    runFor(1);
    EXPECT_TRUE(stepAs<ZVRegisterNameViewController>()) << hint();
    EXPECT_EQ(email->user()->email(), "anna@example.org");
}

} // namespace
} // namespace account_test
