// Whatever screen comes over the e-mail login form takes the window's keys from it: typed text,
// Backspace and Return change nothing behind an alert, an action sheet, a page with Cancel (the
// forgot-password form, the terms, the photo picker) or a sheet with fields of its own (the
// compose sheet, the mail composer), whose fields do take them. Once the screen has gone the
// form types again where it left off, with what was typed kept; Escape never reaches the page
// behind a dialog. Keys go as the window sends them (host::typeText, ...).
#include "app/shell/account/WindowClickFixture.h"

#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"
#include "host/WindowInput.h"
#include "sdk/ComposeViewController.h"
#include "sdk/ImagePickerController.h"
#include "sdk/MailComposeViewController.h"
#include "ui/ActionSheet.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/TextView.h"

#include <algorithm>
#include <functional>

namespace account_test {
namespace {

// Dismisses the mail composer as its owners do.
struct DismissingMailDelegate : sdk::MailComposeViewControllerDelegate {
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int, const core::Error*) override {
        // Result and error are ignored: the test only needs the composer gone, however it ended.
        controller->dismissViewControllerAnimated(true);
    }
};

// The helpers look at what the login flow's navigation controller presents. Alerts and action
// sheets are not found that way, so their rows in the table ask the alert or the sheet itself.
class AccountScreensOverFormTest : public WindowKeyboardTest {
protected:
    // Shows the screen over the login flow's stack, as the application shows its pages.
    void presentOverTheForm(const std::shared_ptr<ui::ViewController>& screen) {
        // A failed ASSERT leaves only this helper, so the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(loginFlow()->navController()->presentViewController(screen, true));
        // The presentation is animated; the second lets it finish before any key is sent.
        runFor(1);
    }
    std::shared_ptr<ui::ViewController> overTheForm() const {
        return loginFlow()->navController()->presentedViewController();
    }
    // Counts on a copy of the request list, matching the call's name exactly.
    size_t requestsTo(const std::string& call) const {
        const auto all = service->requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.call == call; }));
    }
    // The first view of the class inside the screen over the form.
    template <class T> std::shared_ptr<T> inFront() const {
        auto front = overTheForm();
        if (!front) return nullptr;
        // The form behind has text fields too, so a match must also lie inside the presented
        // screen's view. Without that check the login's own e-mail field could be returned and the
        // test would type into the wrong screen.
        auto found = driver->findAll([&](const ui::View& v) {
            return dynamic_cast<const T*>(&v) && v.isDescendantOfView(front->view().get());
        });
        return found.empty() ? nullptr : std::dynamic_pointer_cast<T>(found.front());
    }
};

TEST_F(AccountScreensOverFormTest, eachScreenOverTheFormTakesItsKeysAndGivesThemBack) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->emailTextField);
    auto mailDelegate = std::make_shared<DismissingMailDelegate>();
    // Declared outside the table because the open, isUp and close of its row share it. It is null
    // until open has run, which isUp allows for.
    std::shared_ptr<ui::ActionSheet> sheet;

    // One row for each kind of screen. ownText is called only where ownInput is set, and close
    // only where escapeCloses is false, so the others may be null.
    struct Screen {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isUp;
        // The text input of the screen itself (null: it has none).
        std::function<std::shared_ptr<ui::View>()> ownInput;
        std::function<std::string()> ownText;
        // Takes the screen away as a person does; Escape when `escapeCloses`.
        bool escapeCloses;
        std::function<void()> close;
    };
    const Screen screens[] = {
        {"alert", [] { ui::AlertView::create("", "Incorrect email or password.", {}, "OK")->show(); },
         [] { return ui::AlertView::visibleAlert() != nullptr; }, nullptr, nullptr, false,
         [&] { click(ui::AlertView::visibleAlert()->buttonAtIndex(0)); }},
        {"action sheet",
         [&] {
             sheet = ui::ActionSheet::create("", {}, "Cancel", {}, {"Take Photo"});
             sheet->showInView(delegate->window());
         },
         [&] { return sheet && sheet->isVisible(); }, nullptr, nullptr, false,
         [&] { click(sheet->buttonAtIndex(sheet->cancelButtonIndex())); }},
        {"forgot-password form", [&] { click(login->forgotPasswordButton); },
         [&] { return overTheForm() != nullptr; },
         [&] { return std::static_pointer_cast<ui::View>(inFront<ui::TextField>()); },
         [&] { return inFront<ui::TextField>()->text(); }, true, nullptr},
        {"terms page",
         [&] {
             auto terms = TermsOfServiceViewController::create();
             terms->setShouldDisplayAcceptButton(true);
             terms->setDelegate(std::static_pointer_cast<TermsOfServiceViewControllerDelegate>(loginFlow()));
             presentOverTheForm(ZVUINavigationController::create(terms));
         },
         [&] { return overTheForm() != nullptr; }, nullptr, nullptr, true, nullptr},
        {"compose sheet",
         [&] {
             auto compose = sdk::ComposeViewController::createWithSendHandler("Facebook", {});
             // The handler is stored in the sheet it dismisses. A shared pointer captured there
             // would make the sheet own itself and never be freed.
             std::weak_ptr<sdk::ComposeViewController> weak = compose;
             compose->setCompletionHandler([weak](sdk::ComposeViewControllerResult) {
                 if (auto shown = weak.lock()) shown->dismissViewControllerAnimated(true);
             });
             presentOverTheForm(compose);
         },
         [&] { return overTheForm() != nullptr; },
         [&] { return std::static_pointer_cast<ui::View>(inFront<ui::TextView>()); },
         [&] { return inFront<ui::TextView>()->text(); }, true, nullptr},
        {"mail composer",
         [&] {
             auto composer = sdk::MailComposeViewController::create();
             composer->setMailComposeDelegate(mailDelegate);
             presentOverTheForm(composer);
         },
         [&] { return overTheForm() != nullptr; },
         [&] { return std::static_pointer_cast<ui::View>(inFront<ui::TextField>()); },
         [&] { return inFront<ui::TextField>()->text(); }, true, nullptr},
        {"photo picker", [&] { presentOverTheForm(sdk::ImagePickerController::create()); },
         [&] { return overTheForm() != nullptr; }, nullptr, nullptr, true, nullptr},
    };

    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        // The round before left the complete address in the field, so each one starts again from
        // empty and types only the first half.
        login->emailTextField->setText("");
        click(login->emailTextField);
        ASSERT_TRUE(login->emailTextField->isFirstResponder());
        host::typeText("anna@");

        ASSERT_NO_FATAL_FAILURE(screen.open());
        ASSERT_TRUE(screen.isUp()) << driver->dump();
        // A screen with a field must take keys, not merely keep them from the form. The click is
        // needed only where the field did not get the focus on opening.
        if (screen.ownInput) {
            auto input = screen.ownInput();
            ASSERT_TRUE(input);
            if (!input->isFirstResponder()) click(input);
            host::typeText("hi");
            EXPECT_NE(screen.ownText().find("hi"), std::string::npos) << "its own field took no keys";
        }
        // Two letters and one Backspace, so that a leak cannot undo itself: the form would read
        // "anna@X" if all the keys came through, and "anna" if only Backspace did.
        host::typeText("XY");
        host::pressBackspace();
        host::pressReturn();
        runFor(1);
        EXPECT_EQ(login->emailTextField->text(), "anna@");
        // Return in the e-mail field would hand the focus to the password, which the unchanged
        // text alone would not show.
        EXPECT_FALSE(login->passwordTextField->isFirstResponder()) << "Return moved on behind it";
        EXPECT_EQ(login->errorLabel->text(), "");
        EXPECT_TRUE(screen.isUp()) << "the keys took it away";

        if (screen.escapeCloses) {
            EXPECT_TRUE(host::pressEscape());
        } else {
            // An alert or action sheet does not take Escape: the key reports false and the screen
            // stays, so its button has to close it.
            EXPECT_FALSE(host::pressEscape());
            ASSERT_TRUE(screen.isUp());
            screen.close();
        }
        runFor(1);
        ASSERT_FALSE(screen.isUp());
        ASSERT_EQ(loginFlow()->navController()->topViewController(), login);
        // No click comes before this check: the focus must return by itself, and the second half
        // must land behind the kept "anna@" to make the whole address.
        EXPECT_TRUE(login->emailTextField->isFirstResponder());
        host::typeText("example.com");
        EXPECT_EQ(login->emailTextField->text(), kAnnaEmail);
    }
    // Counted once over all the rounds: no Return pressed over a screen sent the form behind it.
    EXPECT_EQ(requestsTo("/auth/login"), 0u);
}

// Two layers here: the alert lies over the forgot-password form, which Escape would close if the
// key got past the alert.
TEST_F(AccountScreensOverFormTest, escapeOverAnAlertLeavesThePageBehindIt) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    click(login->forgotPasswordButton);
    // The cast is used without a check, so the form has to be presented inside a navigation
    // controller.
    auto form = std::dynamic_pointer_cast<ZVForgotPasswordViewController>(
        std::dynamic_pointer_cast<ui::NavigationController>(overTheForm())->topViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->emailTextField->isFirstResponder());
    host::typeText("anna@");

    ui::AlertView::create("", "The entered email was not found.", {}, "OK")->show();
    runFor(1);
    EXPECT_FALSE(host::pressEscape());
    // No Backspace this time: a leak would leave "anna@XY" in the form's field.
    host::typeText("XY");
    host::pressReturn();
    runFor(1);
    // The same navigation controller is still presented, so neither Escape nor Return closed or
    // replaced the form.
    EXPECT_EQ(overTheForm(), form->navigationController());
    EXPECT_EQ(form->emailTextField->text(), "anna@");

    click(ui::AlertView::visibleAlert()->buttonAtIndex(0));
    ASSERT_FALSE(ui::AlertView::visibleAlert());
    host::typeText("example.com");
    EXPECT_EQ(form->emailTextField->text(), kAnnaEmail);
    // The key that did nothing under the alert now closes the form, which shows that it was the
    // alert that held it back.
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(overTheForm());
}

} // namespace
} // namespace account_test
