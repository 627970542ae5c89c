// The Workout home's mail share through a mail server: a server elsewhere that offers no
// secure connection gets neither the login nor the mail, the user is told and the mail is kept;
// a server on this machine takes it, directly even with a proxy in the environment. Without a
// server the mail is saved, not sent, and the user is told so and where, in his language.
#include "HomeFixture.h"

#include "fakes/mail/FakeSmtpServer.h"
#include "support/net/RecordingProxy.h"

#include "core/FileSystem.h"
#include "core/Locale.h"
#include "core/SecretStore.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "ui/AlertView.h"

#include <filesystem>

namespace {

class MailShareTest : public HomeTest {
protected:
    void TearDown() override {
        sdk::MailTransport::setConnectToForTesting({});
        HomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }

    // Opens the composer from the share panel's mail button and sends its mail to a friend.
    std::shared_ptr<sdk::MailComposeViewController> sendTheLevelsMail() {
        home->emailButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(1);
        auto composer = std::dynamic_pointer_cast<sdk::MailComposeViewController>(
            delegate->tabBarController()->presentedViewController());
        if (!composer) return nullptr;
        composer->setToRecipients({"ann@example.com"}); // as the user types it
        composer->sendButton()->sendAction();
        core::RunLoop::main().runUntil(
            [&] { return !delegate->tabBarController()->presentedViewController(); }, 10.0);
        runFor(1);
        return composer;
    }
    static std::vector<std::filesystem::path> outbox() {
        std::vector<std::filesystem::path> files;
        if (!core::FileSystem::exists(sdk::MailTransport::outboxDirectory())) return files;
        for (const auto& entry : std::filesystem::directory_iterator(sdk::MailTransport::outboxDirectory()))
            files.push_back(entry.path());
        return files;
    }
    fakemail::FakeSmtpServer server;
};

TEST_F(MailShareTest, aServerElsewhereWithoutTlsGetsNothingAndTheMailIsKept) {
    placeUser(2, 3); // a level to tell about
    ASSERT_TRUE(core::SecretStore::shared().set(sdk::MailTransport::kSmtpPasswordSecretKey, "s3cret"));
    core::Config::shared().setValue("mail", core::Dictionary{{"from", "coach@example.com"},
                                                             {"smtpURL", "smtp://127.0.0.1.mail.example.com"},
                                                             {"smtpUser", "coach"}});
    // The name stands for a server elsewhere; the connection reaches the loopback fake.
    sdk::MailTransport::setConnectToForTesting("::127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(sendTheLevelsMail());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot Send Mail");
    EXPECT_NE(alert->message().find("does not offer a secure connection"), std::string::npos)
        << alert->message();
    EXPECT_NE(alert->message().find("kept in the outbox"), std::string::npos);
    alert->dismissWithClickedButtonIndex(0, false);
    runFor(1);
    EXPECT_FALSE(home->emailButton()->isSelected());
    EXPECT_TRUE(server.mails().empty());
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0].extension(), ".eml");

    // The same server as one on this machine: sent, and marked. A proxy in the environment is
    // passed by: the login and the mail go in clear only because they stay on this machine.
    core::Config::shared().setValue(
        "mail",
        core::Dictionary{{"from", "coach@example.com"}, {"smtpURL", server.url()}, {"smtpUser", "coach"}});
    sdk::MailTransport::setConnectToForTesting({});
    fakehttp::RecordingProxy proxy;
    {
        fakehttp::ProxyEnvironment environment(proxy.url());
        ASSERT_TRUE(sendTheLevelsMail());
    }
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    ASSERT_EQ(server.mails().size(), 1u);
    EXPECT_EQ(server.mails()[0].password, "s3cret");
    EXPECT_TRUE(home->emailButton()->isSelected());
    EXPECT_EQ(outbox().size(), 1u);
    EXPECT_EQ(proxy.connectionCount(), 0u);
}

TEST_F(MailShareTest, withoutAServerTheMailIsSavedNotSentAndTheUserToldWhere) {
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    placeUser(2, 3);
    core::Config::shared().setValue("mail", core::Dictionary{{"from", "coach@example.com"}});
    ASSERT_TRUE(sendTheLevelsMail());
    ASSERT_EQ(outbox().size(), 1u);
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "E-Mail nicht gesendet");
    EXPECT_EQ(alert->message(),
              "Es ist kein Mailserver eingerichtet, daher wurde die E-Mail nicht gesendet. Sie "
              "wurde als " +
                  outbox()[0].string() + " gespeichert.");
    alert->dismissWithClickedButtonIndex(0, false);
    runFor(1);
    // Not counted as shared: nobody has it yet.
    EXPECT_FALSE(home->emailButton()->isSelected());
    EXPECT_TRUE(server.mails().empty());
}

} // namespace
