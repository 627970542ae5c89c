// The e-mail login in the window: clicks focus the field under the pointer, the physical
// keyboard hides nothing so the form stays where it is, and what is typed stays typed.
#include "app/shell/account/WindowClickFixture.h"

#include "host/WindowInput.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"

namespace account_test {
namespace {

using AccountLoginWithMouseTest = WindowClickTest;

TEST_F(AccountLoginWithMouseTest, clicksFocusTheFieldUnderThePointerAndTheTypedTextIsKept) {
    // As in the window.
    ui::Keyboard::setPhysical(true);
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    const ui::Rect emailFrame = login->emailTextField->frame();
    const ui::Rect passwordFrame = login->passwordTextField->frame();
    click(login->emailTextField);
    EXPECT_TRUE(login->emailTextField->isFirstResponder());
    host::typeText("anna@example.cm");
    click(login->passwordTextField);
    EXPECT_TRUE(login->passwordTextField->isFirstResponder());
    host::typeText(kAnnaPassword);
    // Nothing moved from under the pointer.
    EXPECT_FALSE(login->isContentUp());
    EXPECT_EQ(login->emailTextField->frame(), emailFrame);
    EXPECT_EQ(login->passwordTextField->frame(), passwordFrame);
    EXPECT_EQ(login->facebookButton->alpha(), 1);

    // Back to the address to mend it: the password stays as typed.
    click(login->emailTextField);
    EXPECT_TRUE(login->emailTextField->isFirstResponder());
    host::pressBackspace();
    host::typeText("om");
    EXPECT_EQ(login->emailTextField->text(), kAnnaEmail);
    EXPECT_EQ(login->passwordTextField->text(), kAnnaPassword);
    EXPECT_EQ(login->errorLabel->text(), "");

    // Return goes on to the password, and return there logs in.
    host::pressReturn();
    EXPECT_TRUE(login->passwordTextField->isFirstResponder());
    host::pressReturn();
    runFor(3);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    ui::Keyboard::setPhysical(false);
}

} // namespace
} // namespace account_test
