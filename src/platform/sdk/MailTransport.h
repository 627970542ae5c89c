#pragma once
#include "core/Error.h"
#include "sdk/MailMessage.h"

#include <optional>
#include <string>

namespace sdk {

inline constexpr char kMailErrorDomain[] = "sdk.mail";

// How a composed mail leaves the device. The configuration names the sender ("mail.from"):
// without one there is no mail account and mail cannot be sent. With an SMTP server
// ("mail.smtpURL", smtp:// or smtps://; "mail.smtpUser" and the password kept in the secret
// store under "mail.smtpPassword" when it asks for a login) the mail is sent there through
// libcurl: over TLS (smtps://, or smtp:// with STARTTLS required), in clear only to a server on
// this machine. A mail that could not be sent is kept as an .eml file in the outbox folder, and
// the error says so. Without a server the mail is written there (saved, not sent: no error, not
// delivered, and savedPath says where), and a log line says where.
class MailTransport {
public:
    static constexpr char kSenderConfigKey[] = "mail.from";
    static constexpr char kSmtpURLConfigKey[] = "mail.smtpURL";
    static constexpr char kSmtpUserConfigKey[] = "mail.smtpUser";
    static constexpr char kSmtpPasswordSecretKey[] = "mail.smtpPassword";
    // Below the data root.
    static constexpr char kOutboxFolder[] = "Mail";

    struct Delivery {
        // Handed to a mail server.
        bool delivered = false;
        // Where the mail was written: no server is configured, or it could not be sent.
        std::optional<std::string> savedPath;
        std::optional<core::Error> error;
    };

    // True when a sender is configured (a mail account exists).
    static bool canSendMail();
    static std::optional<std::string> sender();

    // Sends or saves the message. Blocks: for worker threads.
    static Delivery deliver(const MailMessage& message);
    // The folder the .eml files go to.
    static std::string outboxDirectory();

    // Tests: libcurl's "host:port:connect-to-host:connect-to-port" for every server connection
    // (a loopback fake standing in for a mail server elsewhere); empty: none.
    static void setConnectToForTesting(std::string mapping);
};

} // namespace sdk
