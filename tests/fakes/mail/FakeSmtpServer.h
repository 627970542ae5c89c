#pragma once
// A loopback SMTP server for tests of mail sending: it takes mails (EHLO, AUTH PLAIN or
// LOGIN, MAIL FROM, RCPT TO, DATA, QUIT) on 127.0.0.1 at an ephemeral port and keeps what it
// received. It can refuse recipients.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakemail {

struct ReceivedMail {
    std::string from;
    std::vector<std::string> recipients;
    std::string data; // dot-stuffing undone, without the final "."
    std::string user;
    std::string password;
};

class FakeSmtpServer {
public:
    FakeSmtpServer();
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    int port() const { return _port; }
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(_port); }
    // Answers 550 to RCPT TO from now on.
    void refuseRecipients(bool refuse);

    std::vector<ReceivedMail> mails() const;
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    int _listenFd = -1;
    int _port = 0;
    mutable std::mutex _mutex;
    bool _stopping = false;
    bool _refuse = false;
    std::vector<ReceivedMail> _mails;
    std::vector<int> _open;
    std::thread _thread;
};

} // namespace fakemail
