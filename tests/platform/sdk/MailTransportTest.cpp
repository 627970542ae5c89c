// The mail stand-in: messages written as MIME and read back, saved as .eml files without a
// server, sent to a loopback SMTP server with one.
#include "sdk/MailTransport.h"
#include "sdk/MailMessage.h"

#include "fakes/mail/FakeSmtpServer.h"
#include "fakes/mail/MimeReader.h"
#include "platform/core/TempDataRoot.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SecretStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

sdk::MailMessage sampleMessage() {
    sdk::MailMessage message;
    message.from = "Rizare <coach@example.com>";
    message.to = {"ann@example.com", "Bob <bob@example.org>"};
    message.subject =
        "Mein Trainingstag \xE2\x80\x93 35 Sit-Ups geschafft! \xF0\x9F\x92\xAA Weiter so, morgen wieder "
        "\xC3\xBC"
        "ben";
    message.htmlBody = "<p>Gr\xC3\xBC\xC3\x9F"
                       "e!<br>35 <b>Sit-Ups</b></p>";
    message.attachments.push_back(
        {bytes(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "chart.png", "image/png"});
    message.attachments.push_back({bytes("a,b\n1,2\n"),
                                   "Statistik \xC3\xBC"
                                   "ber \"2024\".csv",
                                   "text/csv"});
    return message;
}

class ConfigGuard {
public:
    explicit ConfigGuard(core::Dictionary values) { core::Config::shared().setValues(std::move(values)); }
    ~ConfigGuard() { core::Config::shared().setValues({}); }
};

} // namespace

TEST(MailMessageTest, aMessageReadsBackAsMimeWithItsPartsInOrder) {
    const sdk::MailMessage message = sampleMessage();
    const std::string text = message.mimeText(1700000000, "A1B2C3");
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 998u) << "a line longer than SMTP takes";

    auto read = fakemail::readMessage(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->header("From"), "coach@example.com");
    EXPECT_EQ(*read->header("To"), "ann@example.com, bob@example.org");
    EXPECT_EQ(*read->header("Subject"), message.subject);
    EXPECT_EQ(*read->header("Date"), "Tue, 14 Nov 2023 22:13:20 +0000");
    EXPECT_EQ(*read->header("Message-ID"), "<A1B2C3@example.com>");
    EXPECT_EQ(*read->header("MIME-Version"), "1.0");
    EXPECT_EQ(read->contentType, "multipart/mixed");
    ASSERT_EQ(read->parts.size(), 3u);
    EXPECT_EQ(read->parts[0].contentType, "text/html");
    EXPECT_EQ(read->parts[0].contentTypeParameters.at("charset"), "UTF-8");
    EXPECT_EQ(read->parts[0].body, message.htmlBody);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& part = read->parts[i + 1];
        EXPECT_EQ(part.disposition, "attachment");
        EXPECT_EQ(part.fileName, message.attachments[i].fileName);
        EXPECT_EQ(part.contentType, message.attachments[i].mimeType);
        EXPECT_EQ(bytes(part.body), message.attachments[i].data);
    }

    sdk::MailMessage plain = message;
    plain.attachments.clear();
    auto single = fakemail::readMessage(plain.mimeText(1700000000, "X"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->contentType, "text/html");
    EXPECT_TRUE(single->parts.empty());
    EXPECT_EQ(single->body, message.htmlBody);
}

TEST(MailMessageTest, textsFromOutsideCannotAddHeaderFields) {
    sdk::MailMessage message;
    message.from = "coach@example.com";
    message.to = {"ann@example.com", "eve@example.com\r\nBcc: mallory@example.com", "<x@y>\r\nX-Evil: 1"};
    message.subject = "Hello\r\nBcc: mallory@example.com";
    message.htmlBody = "<p>hi</p>";
    message.attachments.push_back(
        {bytes("x"), "a.txt\"\r\nContent-Type: text/html", "text/plain\r\nX-Evil: 1"});
    auto read = fakemail::readMessage(message.mimeText(0, "U"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->headerCount("Bcc"), 0u);
    EXPECT_EQ(read->headerCount("X-Evil"), 0u);
    EXPECT_EQ(*read->header("To"), "ann@example.com, x@y");
    EXPECT_EQ(*read->header("Subject"), "Hello Bcc: mallory@example.com");
    ASSERT_EQ(read->parts.size(), 2u);
    EXPECT_EQ(read->parts[1].headerCount("X-Evil"), 0u);
    EXPECT_EQ(read->parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(read->parts[1].fileName, "a.txt\" Content-Type: text/html");
}

TEST(MailMessageTest, addressesAreTakenOnlyWhenTheyAreAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"ann@example.com", "ann@example.com"},
        {"Ann Example <ann@example.com>", "ann@example.com"},
        {"  ann@example.com  ", "ann@example.com"},
        {"no address here", ""},
        {"ann smith@example.com", ""},
        {"<ann@example.com", ""},
        {"ann@example.com,bob@example.com", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(sdk::MailMessage::addressOf(text), expected) << text;
}

class MailTransportTest : public ::testing::Test {
protected:
    TempDataRoot root;
};

TEST_F(MailTransportTest, withoutASenderThereIsNoMailAccount) {
    ConfigGuard config({});
    EXPECT_FALSE(sdk::MailTransport::canSendMail());
    auto delivery = sdk::MailTransport::deliver(sampleMessage());
    EXPECT_TRUE(delivery.savedPath && !delivery.error) << "the message's own sender is enough to keep it";
    sdk::MailMessage anonymous = sampleMessage();
    anonymous.from.clear();
    delivery = sdk::MailTransport::deliver(anonymous);
    EXPECT_FALSE(delivery.delivered);
    ASSERT_TRUE(delivery.error);
    EXPECT_EQ(delivery.error->domain, sdk::kMailErrorDomain);
}

// Saved, not sent: nobody received it, and the caller is told so (no error, not delivered).
TEST_F(MailTransportTest, withoutAServerTheMailIsSavedAsAnEmlFileAndTheLogSaysWhere) {
    ConfigGuard config({{"mail", core::Dictionary{{"from", "coach@example.com"}}}});
    ASSERT_TRUE(sdk::MailTransport::canSendMail());
    core::LogCapture log;
    sdk::MailMessage message = sampleMessage();
    message.from.clear();
    const auto delivery = sdk::MailTransport::deliver(message);
    EXPECT_FALSE(delivery.delivered);
    EXPECT_FALSE(delivery.error);
    ASSERT_TRUE(delivery.savedPath);
    EXPECT_EQ(std::filesystem::path(*delivery.savedPath).parent_path(),
              std::filesystem::path(root.path()) / sdk::MailTransport::kOutboxFolder);
    EXPECT_EQ(std::filesystem::path(*delivery.savedPath).extension(), ".eml");
    EXPECT_EQ(core::FileSystem::permissions(*delivery.savedPath), 0600u);
    EXPECT_TRUE(log.contains(*delivery.savedPath));
    EXPECT_TRUE(log.contains("no SMTP server configured"));

    auto read = fakemail::readMessage(core::FileSystem::readFile(*delivery.savedPath).value_or(""));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->header("From"), "coach@example.com");
    EXPECT_EQ(read->parts.size(), 3u);
}

TEST_F(MailTransportTest, withAServerTheMailIsSentThereWithTheStoredLogin) {
    fakemail::FakeSmtpServer server;
    ConfigGuard config({{"mail", core::Dictionary{{"from", "Coach <coach@example.com>"},
                                                  {"smtpURL", server.url()},
                                                  {"smtpUser", "coach"}}}});
    ASSERT_TRUE(core::SecretStore::shared().set(sdk::MailTransport::kSmtpPasswordSecretKey, "s3cret"));
    sdk::MailMessage message = sampleMessage();
    message.from.clear();
    core::LogCapture log;
    const auto delivery = sdk::MailTransport::deliver(message);
    ASSERT_TRUE(delivery.delivered) << (delivery.error ? delivery.error->message : "");
    EXPECT_FALSE(delivery.savedPath);
    EXPECT_FALSE(core::FileSystem::exists(sdk::MailTransport::outboxDirectory()));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "coach@example.com");
    EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"ann@example.com", "bob@example.org"}));
    EXPECT_EQ(mails[0].user, "coach");
    EXPECT_EQ(mails[0].password, "s3cret");
    auto read = fakemail::readMessage(mails[0].data);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->header("Subject"), message.subject);
    EXPECT_EQ(read->parts.size(), 3u);

    server.refuseRecipients(true);
    const auto refused = sdk::MailTransport::deliver(message);
    EXPECT_FALSE(refused.delivered);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message.find("s3cret"), std::string::npos);
}

// Which servers may hear the login and the mail in clear: this machine only, decided on the
// host as libcurl reads it. Every server here is the loopback fake, which offers no STARTTLS.
TEST_F(MailTransportTest, onlyAServerOnThisMachineIsSpokenToWithoutTls) {
    fakemail::FakeSmtpServer server;
    sdk::MailTransport::setConnectToForTesting("::127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(core::SecretStore::shared().set(sdk::MailTransport::kSmtpPasswordSecretKey, "s3cret"));
    const struct {
        const char* host;
        bool inClear;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.1", true},
        {"localhost", true},
        {"[::1]", true},
        {"127.mail.example.com", false},
        {"127.0.0.1.attacker.example", false},
        {"localhost.", false},
        {"mail.example.com", false},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ConfigGuard config({{"mail", core::Dictionary{{"from", "coach@example.com"},
                                                      {"smtpURL", std::string("smtp://") + c.host + ":25"},
                                                      {"smtpUser", "coach"}}}});
        const auto delivery = sdk::MailTransport::deliver(sampleMessage());
        EXPECT_EQ(delivery.delivered, c.inClear);
        sent += c.inClear ? 1 : 0;
        ASSERT_EQ(server.mails().size(), sent) << "nothing reached a server elsewhere";
        if (c.inClear) {
            EXPECT_FALSE(delivery.savedPath);
            continue;
        }
        ASSERT_TRUE(delivery.error);
        EXPECT_NE(delivery.error->message.find("does not offer a secure connection (STARTTLS)"),
                  std::string::npos)
            << delivery.error->message;
        EXPECT_NE(delivery.error->message.find("kept in the outbox"), std::string::npos);
        // Kept, whole, owner-only.
        ASSERT_TRUE(delivery.savedPath);
        EXPECT_EQ(core::FileSystem::permissions(*delivery.savedPath), 0600u);
        auto read = fakemail::readMessage(core::FileSystem::readFile(*delivery.savedPath).value_or(""));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read->header("Subject"), sampleMessage().subject);
    }
    for (const auto& mail : server.mails())
        EXPECT_EQ(mail.password, "s3cret");

    // A login in the address itself would go along: the address is refused, the mail kept.
    core::LogCapture log;
    ConfigGuard config({{"mail", core::Dictionary{{"from", "coach@example.com"},
                                                  {"smtpURL", "smtp://coach:pa55@127.0.0.1:25"}}}});
    const auto refused = sdk::MailTransport::deliver(sampleMessage());
    EXPECT_FALSE(refused.delivered);
    EXPECT_TRUE(refused.savedPath);
    EXPECT_EQ(server.mails().size(), sent);
    EXPECT_TRUE(log.contains("\"mail.smtpURL\" must be"));
    EXPECT_FALSE(log.contains("pa55"));
    sdk::MailTransport::setConnectToForTesting({});
}
