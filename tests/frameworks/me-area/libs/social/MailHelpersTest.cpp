// The two mail helpers: the composer filled and presented, or nothing without a mail account;
// its outcome goes to the delegate, which dismisses it.
#include "SocialTestSupport.h"

#include "frameworks/me-area/libs/social/ZVSMailHelper.h"
#include "frameworks/widgets/Mail/ZVMailComposer.h"

#include "fakes/mail/MimeReader.h"

#include "core/FileSystem.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The starting values mark a delegate that has not been called: calls is 0 and result is -1, so
// tests check or wait on calls before they rely on result.
struct Outcome {
    int calls = 0;
    int result = -1;
    bool hadError = false;
};

// Dismissing the composer is the delegate's job, so this one does it after recording. Without
// that, root would still present the composer when the next helper in a loop tries to show its
// own. The helpers take the delegate as a weak_ptr, so a test must hold the shared_ptr until the
// outcome has arrived.
class RecordingDelegate : public sdk::MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error) override {
        ++outcome.calls;
        outcome.result = result;
        outcome.hadError = error != nullptr;
        controller->dismissViewControllerAnimated(true);
    }
    Outcome outcome;
};

using Attachments = std::vector<std::pair<std::string, std::string>>; // file name, bytes

// Either helper, called the same way.
using Show = std::function<void(const std::optional<std::string>&, const std::optional<std::string>&,
                                const std::optional<std::string>&, const std::shared_ptr<ui::ViewController>&,
                                std::weak_ptr<sdk::MailComposeViewControllerDelegate>, const Attachments&)>;

// One row per helper lets a test run identical checks on both; the name labels failures and the
// screenshot file. Each lambda turns the (file name, bytes) pairs into the attachment type its
// helper expects, plain values for the first and shared objects for the second, so {"first.txt",
// "1"} becomes a one-byte text/plain attachment either way.
const std::pair<const char*, Show> kHelpers[] = {
    {"ZVMailComposer",
     [](auto recipient, auto subject, auto body, auto presenter, auto delegate, const Attachments& files) {
         std::vector<sdk::MailAttachment> attachments;
         for (const auto& [name, data] : files)
             attachments.push_back({std::vector<uint8_t>(data.begin(), data.end()), name, "text/plain"});
         ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
             recipient, subject, body, presenter, delegate, attachments);
     }},
    {"ZVSMailHelper",
     [](auto recipient, auto subject, auto body, auto presenter, auto delegate, const Attachments& files) {
         std::vector<std::shared_ptr<ZVSMailAttachment>> attachments;
         for (const auto& [name, data] : files)
             attachments.push_back(std::make_shared<ZVSMailAttachment>(
                 std::vector<uint8_t>(data.begin(), data.end()), name, "text/plain"));
         ZVSMailHelper::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
             recipient, subject, body, presenter, delegate, attachments);
     }},
};

class MailHelpersTest : public social_test::SocialTest {};

} // namespace

// No mail.from is configured here, and that is what makes the account missing; the other tests set
// it first.
TEST_F(MailHelpersTest, withoutAMailAccountNothingIsShownOrReported) {
    for (const auto& [name, show] : kHelpers) {
        SCOPED_TRACE(name);
        auto delegate = std::make_shared<RecordingDelegate>();
        show("ann@example.com", "Subject", "<p>Body</p>", root, delegate, {});
        // The test expects nothing to happen, so it gives a late presentation or report time to
        // show up before checking.
        runFor(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(delegate->outcome.calls, 0);
    }
}

// Both passes write to the same outbox, so the saved files are counted after the loop: two helpers
// with one mail each give two files.
TEST_F(MailHelpersTest, theComposerIsFilledPresentedAndItsMailSaved) {
    configure("mail.from", "coach@example.com");
    for (const auto& [name, show] : kHelpers) {
        SCOPED_TRACE(name);
        auto delegate = std::make_shared<RecordingDelegate>();
        show("ann@example.com", "35 Sit-Ups", "<p>I did <b>35</b> sit-ups.</p>", root, delegate,
             {{"first.txt", "1"}, {"second.txt", "2"}});
        runFor(1);
        // The composer is reached through root, and the cast also checks its type: it yields null
        // both for no presented controller and for one of another kind.
        auto composer =
            std::dynamic_pointer_cast<sdk::MailComposeViewController>(root->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->navigationBar()->barStyle(), ui::BarStyle::Black);
        EXPECT_EQ(composer->topViewController()->navigationItem()->title(), "");
        EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{"ann@example.com"});
        EXPECT_EQ(composer->subject(), "35 Sit-Ups");
        EXPECT_TRUE(composer->isBodyHTML());
        // This has to be an ASSERT, because entries 0 and 1 are indexed below.
        ASSERT_EQ(composer->attachments().size(), 2u);
        runFor(1);
        driver->screenshot((outputDir() / (std::string("mail-composer-") + name + ".png")).string());
        EXPECT_EQ(composer->attachments()[0].fileName, "first.txt");
        EXPECT_EQ(composer->attachments()[1].fileName, "second.txt");

        composer->sendButton()->sendAction();
        ASSERT_TRUE(waitFor([&] { return delegate->outcome.calls > 0; }));
        // Without a server the mail is saved, not sent, and the user is told where.
        EXPECT_EQ(delegate->outcome.result, sdk::MailComposeResultSaved);
        EXPECT_FALSE(delegate->outcome.hadError);
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Mail Not Sent");
        // Just the folder and the start of the file name are compared, so the rest of the name may
        // vary.
        EXPECT_NE(alert->message().find(sdk::MailTransport::outboxDirectory() + "/mail-"), std::string::npos)
            << alert->message();
        // The alert must be gone before the next pass, which asks for the visible alert again and
        // must not find this one.
        alert->dismissWithClickedButtonIndex(0, false);
        runFor(1);
        EXPECT_EQ(root->presentedViewController(), nullptr) << "the delegate dismisses it";
    }
    // Both mails went to the outbox folder, readable as MIME.
    std::vector<std::filesystem::path> saved;
    // A directory iterator gives its entries in no fixed order, so saved[0] may come from either
    // helper. The checks below therefore use values that both mails share.
    for (const auto& entry : std::filesystem::directory_iterator(sdk::MailTransport::outboxDirectory()))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 2u);
    // A file that cannot be read is passed on as empty text instead of dereferencing an empty
    // optional.
    auto read = fakemail::readMessage(core::FileSystem::readFile(saved[0].string()).value_or(""));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->header("To"), "ann@example.com");
    EXPECT_EQ(*read->header("Subject"), "35 Sit-Ups");
    // One HTML body plus two attachments make three parts, in the order they were given: parts[2]
    // is second.txt with the content "2".
    ASSERT_EQ(read->parts.size(), 3u);
    EXPECT_EQ(read->parts[0].body, "<p>I did <b>35</b> sit-ups.</p>");
    EXPECT_EQ(read->parts[1].fileName, "first.txt");
    EXPECT_EQ(read->parts[2].body, "2");
}

// This calls the overload without attachments directly, not through the table. Absent recipient,
// subject and body must arrive as empty values, not keep the composer from opening.
TEST_F(MailHelpersTest, anEmptyComposerIsShownAndCancellingIsReported) {
    configure("mail.from", "coach@example.com");
    auto delegate = std::make_shared<RecordingDelegate>();
    ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        std::nullopt, std::nullopt, std::nullopt, root, delegate);
    runFor(1);
    auto composer =
        std::dynamic_pointer_cast<sdk::MailComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->toRecipients().empty());
    EXPECT_EQ(composer->subject(), "");
    EXPECT_EQ(composer->messageBody(), "");
    ASSERT_TRUE(driver->tap(driver->findByText("Cancel")));
    // There is no wait after the tap, so the delegate must have been called by the time tap
    // returns.
    EXPECT_EQ(delegate->outcome.calls, 1);
    EXPECT_EQ(delegate->outcome.result, sdk::MailComposeResultCancelled);
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Even the folder must be missing, which shows that cancelling writes nothing; the check needs
    // a test that starts without an outbox.
    EXPECT_FALSE(core::FileSystem::exists(sdk::MailTransport::outboxDirectory()));
}

TEST_F(MailHelpersTest, theBodysLinesBreakAsWrittenAndALinkWithoutAddressIsLeftOut) {
    // A line feed becomes one <br>, and so does a \r\n pair, while a lone \r stays. A link whose
    // href is empty or blank loses its tags but keeps its inner text and markup, whatever the case
    // of the tag or the spaces around the equals sign. Anchors without an href, other tags that
    // begin with "a" and a tag that is never closed stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"record: 5\n\nGet the app", "record: 5<br><br>Get the app"},
        {"one\r\ntwo\rthree", "one<br>two\rthree"},
        {"Get the <a href=''>Rizare app</a> now", "Get the Rizare app now"},
        {"<a href=\"\">Rizare</a>!", "Rizare!"},
        {"<A HREF = ' '>Get the <b>free</b> app</A> for iOS", "Get the <b>free</b> app for iOS"},
        {"<a title='x' href=>app</a>", "app"},
        {"Get the <a href='https://portal.example/apps/rizare/pro'>Rizare app</a>",
         "Get the <a href='https://portal.example/apps/rizare/pro'>Rizare app</a>"},
        {"<a name='top'>here</a> <abbr>x</abbr>", "<a name='top'>here</a> <abbr>x</abbr>"},
        {"cut <a href='' off", "cut <a href='' off"},
    };
    for (const auto& [text, html] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZVMailComposer::htmlBody(text), html);
    }
    // Shown and sent as HTML in that form, by either helper.
    configure("mail.from", "coach@example.com");
    for (const auto& [name, show] : kHelpers) {
        SCOPED_TRACE(name);
        show(std::nullopt, "Stats", "record: 5\n\nGet the <a href=''>Rizare app</a>", root, {}, {});
        runFor(1);
        auto composer =
            std::dynamic_pointer_cast<sdk::MailComposeViewController>(root->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_TRUE(composer->isBodyHTML());
        EXPECT_EQ(composer->messageBody(), "record: 5<br><br>Get the Rizare app");
        // No delegate was passed, so nothing else dismisses the composer; the test does it to free
        // root for the next pass.
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}
