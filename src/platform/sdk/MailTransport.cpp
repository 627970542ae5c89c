#include "sdk/MailTransport.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/Crypto.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "net/RequestLimits.h"
#include "net/SecureURL.h"
#include "ui/SystemText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace sdk {

namespace {

constexpr double kMailTimeoutSeconds = 60;

// The message is what the composer tells the user: in the platform's language.
core::Error mailError(int code, std::string_view english) {
    return core::Error{kMailErrorDomain, code, ui::SystemText::localized(english), {}};
}

struct ConnectTo {
    std::mutex mutex;
    std::string mapping;
};
ConnectTo& connectTo() {
    static ConnectTo value;
    return value;
}

struct Payload {
    const std::string* text = nullptr;
    size_t offset = 0;
};

size_t readPayload(char* buffer, size_t size, size_t count, void* user) {
    auto* payload = static_cast<Payload*>(user);
    const size_t room = size * count;
    const size_t left = payload->text->size() - payload->offset;
    const size_t n = std::min(room, left);
    std::memcpy(buffer, payload->text->data() + payload->offset, n);
    payload->offset += n;
    return n;
}

void ensureCurlInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

MailTransport::Delivery sendThroughServer(const std::string& url, const MailMessage& message,
                                          const std::string& text) {
    MailTransport::Delivery result;
    // Read as libcurl reads it: the host it connects to decides whether the login may go in
    // clear (this machine only). A user name or password in the address would be sent as well.
    const auto parsed = net::parseURL(url);
    if (!parsed || (parsed->scheme != "smtp" && parsed->scheme != "smtps") || parsed->hasUserInfo) {
        core::Config::shared().reportRefused(MailTransport::kSmtpURLConfigKey, "Sending mail is off",
                                             "must be an smtp:// or smtps:// address without a user name or "
                                             "password");
        result.error = mailError(1, "The mail server's address is not usable.");
        return result;
    }
    const std::string scheme = parsed->scheme;
    const bool thisMachine = net::isLoopbackHost(*parsed);
    ensureCurlInitialized();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        result.error = mailError(2, "The mail could not be sent.");
        return result;
    }
    CURL* e = easy.get();
    const core::Config& config = core::Config::shared();
    const std::string user = config.string(MailTransport::kSmtpUserConfigKey);
    const auto password = core::SecretStore::shared().get(MailTransport::kSmtpPasswordSecretKey);

    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A name look-up that hangs is left to finish on its own when the transfer ends (its time
    // limit passed, or it was cancelled): libcurl would otherwise wait for its resolver thread,
    // however long the system's resolver takes.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl keeps these in real time; a shortened request time-out shortens them alike.
    const double connectSeconds = net::requestIdleTimeout(kMailTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(connectSeconds * 1000)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(connectSeconds * 5 * 1000)));
    // Nothing crosses the network in the clear, neither the login nor the mail: plain smtp://
    // must switch to TLS (STARTTLS), except to this machine.
    const bool credentials = !user.empty() && password;
    if (scheme == "smtp")
        curl_easy_setopt(e, CURLOPT_USE_SSL,
                         thisMachine ? static_cast<long>(CURLUSESSL_TRY) : static_cast<long>(CURLUSESSL_ALL));
    // What may go in clear goes in clear only because it stays on this machine: a proxy from
    // the environment (ALL_PROXY) would carry the login and the mail to another machine, and
    // reach that machine's own server. smtps, and smtp elsewhere (STARTTLS required), may pass.
    if (scheme == "smtp" && thisMachine) curl_easy_setopt(e, CURLOPT_PROXY, "");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectList(nullptr, &curl_slist_free_all);
    {
        std::lock_guard lock(connectTo().mutex);
        if (!connectTo().mapping.empty()) {
            connectList.reset(curl_slist_append(nullptr, connectTo().mapping.c_str()));
            curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectList.get());
        }
    }
    if (credentials) {
        curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, password->c_str());
    }
    const std::string from = "<" + MailMessage::addressOf(message.from) + ">";
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
    curl_slist* recipients = nullptr;
    for (const auto& to : message.to) {
        const std::string address = MailMessage::addressOf(to);
        if (!address.empty()) recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientList(recipients,
                                                                              &curl_slist_free_all);
    if (!recipients) {
        result.error = mailError(3, "The mail has no recipient.");
        return result;
    }
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, recipients);
    Payload payload{&text, 0};
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &readPayload);
    curl_easy_setopt(e, CURLOPT_READDATA, &payload);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);

    const CURLcode code = curl_easy_perform(e);
    if (code == CURLE_USE_SSL_FAILED) {
        core::logWarning("Mail", "sending failed: the server offers no secure connection");
        result.error = mailError(7, "The mail server does not offer a secure connection (STARTTLS), so the "
                                    "mail was not sent.");
        return result;
    }
    if (code != CURLE_OK) {
        core::logWarning("Mail", "sending failed: %@", curl_easy_strerror(code));
        result.error = mailError(4, "The mail could not be sent: %@");
        result.error->message = core::format(result.error->message, curl_easy_strerror(code));
        return result;
    }
    result.delivered = true;
    return result;
}

// Writes the mail into the outbox folder; its path, or none.
std::optional<std::string> writeToOutbox(const std::string& text) {
    const double now = core::clock().timeIntervalSince1970();
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string name = std::string("mail-") + stamp + "-" + core::uuidString().substr(0, 8) + ".eml";
    const std::string path = core::FileSystem::join(MailTransport::outboxDirectory(), name);
    if (!core::FileSystem::writeAtomically(path, text, 0600)) {
        core::logWarning("Mail", "could not write %@", path);
        return std::nullopt;
    }
    return path;
}

MailTransport::Delivery saveToOutbox(const std::string& text) {
    MailTransport::Delivery result;
    const auto path = writeToOutbox(text);
    if (!path) {
        result.error = mailError(5, "The mail could not be saved.");
        return result;
    }
    core::logInfo("Mail", "no SMTP server configured (\"%@\"); the mail was saved to %@",
                  MailTransport::kSmtpURLConfigKey, *path);
    // Saved, not sent: nobody has received it.
    result.savedPath = path;
    return result;
}

} // namespace

std::optional<std::string> MailTransport::sender() {
    auto from = core::Config::shared().required(kSenderConfigKey, "Sending mail is off");
    if (!from || MailMessage::addressOf(*from).empty()) return std::nullopt;
    return from;
}

bool MailTransport::canSendMail() {
    return sender().has_value();
}

std::string MailTransport::outboxDirectory() {
    return core::FileSystem::join(core::Folders::dataRoot(), kOutboxFolder);
}

MailTransport::Delivery MailTransport::deliver(const MailMessage& message) {
    MailMessage outgoing = message;
    if (outgoing.from.empty()) outgoing.from = sender().value_or(std::string());
    if (MailMessage::addressOf(outgoing.from).empty()) {
        Delivery result;
        result.error = mailError(6, "No mail account is set up.");
        return result;
    }
    const std::string text = outgoing.mimeText(core::clock().timeIntervalSince1970(), core::uuidString());
    const std::string url = core::Config::shared().string(kSmtpURLConfigKey);
    if (url.empty()) return saveToOutbox(text);
    Delivery result = sendThroughServer(url, outgoing, text);
    if (!result.delivered) {
        // Not sent: nothing the user wrote is lost.
        result.savedPath = writeToOutbox(text);
        if (result.savedPath) {
            core::logInfo("Mail", "the mail that was not sent is kept in %@", *result.savedPath);
            if (result.error)
                result.error->message += " " + ui::SystemText::localized("It was kept in the outbox.");
        }
    }
    return result;
}

void MailTransport::setConnectToForTesting(std::string mapping) {
    std::lock_guard lock(connectTo().mutex);
    connectTo().mapping = std::move(mapping);
}

} // namespace sdk
