// The compose sheets: the system sheets of the microblogs post through the signed request
// service with the service's system account; a failed post keeps the sheet open; a sheet
// with a send handler hands its text over.
#include "sdk/AccountStore.h"
#include "sdk/ComposeViewController.h"
#include "sdk/SocialRequest.h"

#include "fakes/social/FakeMicroblog.h"
#include "platform/core/TempDataRoot.h"
#include "platform/ui/UiTestSupport.h"
#include "support/Wait.h"

#include "core/Config.h"
#include "core/SecretStore.h"
#include "device/Device.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Presents compose sheets on a real window and follows a post from the button to its outcome. For
// the system sheet, the fixture configures an account, stores its tokens and directs the service
// to a local FakeMicroblog, whose recorded updates show what was sent. The custom sheet hands its
// text to a handler in the test, which decides the outcome through a callback. On either path
// success reaches the completion handler as Done, while a failure leaves the sheet open with an
// error and reports no result.
class ComposeSheetTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        // The fake server's half of the credentials: the same token pair is stored for the account
        // below, and the two must agree for a signed post to be accepted.
        twitter.addCredential("tw-token-1", "tw-secret-1");
        // The accounts entry holds just an identifier; its tokens are looked up in the secret
        // store under keys derived from "tw-1". The twitter entry carries the service's address,
        // here the local fake, and the consumer pair.
        core::Config::shared().setValues(
            {{"accounts",
              core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"}}}}}},
             {"twitter", core::Dictionary{{"apiURL", twitter.baseURL()},
                                          {"consumerKey", "ck-rizare"},
                                          {"consumerSecret", "cs-rizare-secret"}}}});
        core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "tw-token-1");
        core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "tw-secret-1");
        screen = ui::ViewController::create();
        screen->view()->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
        window = ui::Window::create();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        UiTest::TearDown();
        window->setHidden(true);
        core::Config::shared().setValues({});
        // Restores the phone profile even when a failed assertion leaves the tablet test before it
        // switches back itself.
        device::Device::current().setProfile(device::DeviceProfile::phone());
    }

    // Returns null when no system sheet is available, so callers must check it. The completion
    // handler keeps a reference to results, which therefore has to outlive its last call. Text,
    // link and picture are set before presenting, because a sheet already shown refuses a new
    // initial text.
    std::shared_ptr<sdk::ComposeViewController>
    presentTwitterSheet(std::vector<sdk::ComposeViewControllerResult>& results) {
        auto sheet =
            sdk::ComposeViewController::composeViewControllerForServiceType(sdk::SocialServiceType::Twitter);
        if (!sheet) return nullptr;
        sheet->setInitialText("I did 35 sit-ups today.");
        sheet->addURL("https://example.com/rizare");
        sheet->addImage(ui::Image::fromColor(ui::Color::rgb255(250, 175, 0), {40, 40}));
        sheet->setCompletionHandler([&results](sdk::ComposeViewControllerResult r) { results.push_back(r); });
        screen->presentViewController(sheet, true);
        // Gives the animated presentation time to finish before a test taps a button or takes a
        // screenshot.
        runFor(1);
        return sheet;
    }

    TempDataRoot root;
    fakesocial::FakeMicroblog twitter{fakesocial::FakeMicroblog::Kind::Twitter};
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(ComposeSheetTest, aSystemSheetIsThereOnlyWithAnAccountAndAService) {
    EXPECT_TRUE(sdk::ComposeViewController::isAvailableForServiceType(sdk::SocialServiceType::Twitter));
    EXPECT_FALSE(sdk::ComposeViewController::isAvailableForServiceType(sdk::SocialServiceType::SinaWeibo));
    EXPECT_FALSE(sdk::ComposeViewController::isAvailableForServiceType(sdk::SocialServiceType::Facebook));
    // The factory agrees with the availability check: without an account and a service there is no
    // sheet to present.
    EXPECT_FALSE(
        sdk::ComposeViewController::composeViewControllerForServiceType(sdk::SocialServiceType::SinaWeibo));
    // Replaces the whole twitter entry, leaving no address or consumer secret while the account
    // stays configured. The answer changes at once, so availability is worked out from the current
    // configuration.
    core::Config::shared().setValue("twitter", core::Dictionary{{"consumerKey", "ck-rizare"}});
    EXPECT_FALSE(sdk::ComposeViewController::isAvailableForServiceType(sdk::SocialServiceType::Twitter));
}

TEST_F(ComposeSheetTest, postingSendsTheTextLinksAndPictureWithTheSystemAccount) {
    std::vector<sdk::ComposeViewControllerResult> results;
    ui::AutomationDriver driver(window);
    // The profile is switched first, because the window takes its frame from the screen bounds
    // read afterwards.
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    window->setFrame(ui::Screen::bounds());
    auto tabletSheet = presentTwitterSheet(results);
    ASSERT_TRUE(tabletSheet);
    driver.screenshot((outputDir() / "compose-sheet-tablet.png").string());
    // Dismissed in code rather than cancelled, so it should add no result: the check after the
    // post expects exactly one Done.
    tabletSheet->dismissViewControllerAnimated(false);
    device::Device::current().setProfile(device::DeviceProfile::phone());
    window->setFrame(ui::Screen::bounds());
    auto sheet = presentTwitterSheet(results);
    ASSERT_TRUE(sheet);
    driver.screenshot((outputDir() / "compose-sheet-phone.png").string());

    ASSERT_TRUE(driver.tap(sheet->postButton()));
    // The tap merely starts the post; its answer arrives later, so the test waits for the
    // completion handler.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !results.empty(); }, "the sheet's result"));
    EXPECT_EQ(results, std::vector<sdk::ComposeViewControllerResult>{sdk::ComposeViewControllerResult::Done});
    const auto updates = twitter.updates();
    // On a mismatch the message shows the fake server's latest refusal, which tells a rejected
    // request from one that was not sent.
    ASSERT_EQ(updates.size(), 1u) << (twitter.refusals().empty() ? "" : twitter.refusals().back());
    EXPECT_EQ(updates[0].path, "/1.1/statuses/update_with_media.json");
    // The link travels inside the status text, joined to it by a space, while the picture goes
    // separately as media.
    EXPECT_EQ(*fakesocial::find(updates[0].fields, "status"),
              "I did 35 sit-ups today. https://example.com/rizare");
    ASSERT_EQ(updates[0].media.size(), 1u);
    EXPECT_EQ(updates[0].media[0].fileName, "image1.jpg");
    // FF D8 are the bytes a JPEG begins with, so the plain colour image was really encoded to
    // match its file name.
    EXPECT_EQ(updates[0].media[0].data.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(updates[0].token, "tw-token-1");
}

TEST_F(ComposeSheetTest, aFailedPostKeepsTheSheetOpenWithItsErrorUntilCancel) {
    std::vector<sdk::ComposeViewControllerResult> results;
    auto sheet = presentTwitterSheet(results);
    ASSERT_TRUE(sheet);
    twitter.answerNextUpdateWith(403);
    sheet->post();
    // A failure does not call the completion handler, so waiting on results would not end; the end
    // of posting is awaited instead.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isPosting(); }, "the refused post's answer"));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(sheet->errorText(), "The post could not be sent.");
    EXPECT_EQ(screen->presentedViewController(), sheet);
    ui::AutomationDriver(window).screenshot((outputDir() / "compose-sheet-error.png").string());

    ui::AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(sheet->cancelButton()));
    // The earlier failure added nothing, so cancelling accounts for the single result.
    EXPECT_EQ(results,
              std::vector<sdk::ComposeViewControllerResult>{sdk::ComposeViewControllerResult::Cancelled});
}

TEST_F(ComposeSheetTest, aSheetWithASendHandlerHandsTheUsersTextOver) {
    std::vector<std::string> sent;
    // Keeps the sheet's callback so that the test can choose when and how the post ends.
    std::function<void(std::optional<std::string>)> finish;
    auto sheet = sdk::ComposeViewController::createWithSendHandler(
        "Facebook", [&](const std::string& text, std::function<void(std::optional<std::string>)> done) {
            sent.push_back(text);
            finish = std::move(done);
        });
    std::vector<sdk::ComposeViewControllerResult> results;
    sheet->setCompletionHandler([&results](sdk::ComposeViewControllerResult r) { results.push_back(r); });
    sheet->setInitialText("first");
    screen->presentViewController(sheet, true);
    runFor(1);
    EXPECT_FALSE(sheet->setInitialText("too late")) << "the text is the user's once shown";
    ui::AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(sheet->postButton()));
    // Fatal, because finish is still empty if the tap did not reach the handler, and calling an
    // empty std::function throws.
    ASSERT_EQ(sent, std::vector<std::string>{"first"});
    // A string is the failure to show to the user; the nullopt passed further down means success.
    finish(std::string("Please try again."));
    EXPECT_EQ(sheet->errorText(), "Please try again.");
    EXPECT_TRUE(results.empty());
    // Posting again after an error calls the handler anew, which replaces finish with the callback
    // of this second attempt.
    ASSERT_TRUE(driver.tap(sheet->postButton()));
    finish(std::nullopt);
    EXPECT_EQ(results, std::vector<sdk::ComposeViewControllerResult>{sdk::ComposeViewControllerResult::Done});
}
