/*
 * A small SMTP server on the loopback interface that accepts mail from a client under test and
 * keeps it for inspection. The constructor opens the socket and starts one thread, which accepts
 * clients and talks to them one after another until stop() ends it. Credentials are recorded, not
 * checked. The stored mails, the refusal switch, the stop flag and the list of open connections
 * are shared between that thread and the test, and a mutex guards them.
 */
#include "fakes/mail/FakeSmtpServer.h"
#include "fakes/mail/MimeReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace fakemail {

namespace {

std::string upper(std::string text) {
    // toupper is undefined for negative values, so each character passes through unsigned char
    // first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string address(const std::string& argument) {
    const size_t open = argument.find('<');
    const size_t close = argument.find('>', open);
    if (open == std::string::npos || close == std::string::npos) return argument;
    return argument.substr(open + 1, close - open - 1);
}

// Reads one CRLF line; false when the peer went away.
bool readLine(int fd, std::string& buffer, std::string& line) {
    while (true) {
        const size_t end = buffer.find("\r\n");
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            // Bytes after the line stay in the caller's buffer, since one recv may bring several
            // lines or part of the next.
            buffer.erase(0, end + 2);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        // Ten seconds of silence count as a lost peer, so a stuck client cannot hold the server
        // thread forever.
        if (::poll(&p, 1, 10000) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

void send(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // A call may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

FakeSmtpServer::FakeSmtpServer() {
    _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below. Test runs side
    // by side therefore do not collide.
    addr.sin_port = 0;
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(_listenFd, 8) != 0)
        throw std::runtime_error("FakeSmtpServer: cannot listen");
    socklen_t length = sizeof addr;
    ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&addr), &length);
    _port = ntohs(addr.sin_port);
    // Starts last, when the socket listens and the port is known. Clients that connect before the
    // first accept wait in the backlog.
    _thread = std::thread([this] { acceptLoop(); });
}

FakeSmtpServer::~FakeSmtpServer() {
    stop();
}

void FakeSmtpServer::stop() {
    {
        // Shutting the connections down wakes a server thread that waits for client data. A second
        // call, such as the destructor's after an explicit stop, returns at once.
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _stopping = true;
        for (int fd : _open)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(_listenFd, SHUT_RDWR);
    ::close(_listenFd);
    // Joined without holding the mutex, because the thread needs it to take its connection off the
    // list before it can finish.
    if (_thread.joinable()) _thread.join();
}

void FakeSmtpServer::refuseRecipients(bool refuse) {
    std::lock_guard lock(_mutex);
    _refuse = refuse;
}

std::vector<ReceivedMail> FakeSmtpServer::mails() const {
    // Returns a copy made under the lock, so the caller can read it while the server thread goes
    // on adding mails.
    std::lock_guard lock(_mutex);
    return _mails;
}

void FakeSmtpServer::acceptLoop() {
    while (true) {
        const int fd = ::accept(_listenFd, nullptr, nullptr);
        if (fd < 0) return;
        {
            std::lock_guard lock(_mutex);
            // stop() has already gone through the open connections by now and would miss this one,
            // so it is closed here instead of being served.
            if (_stopping) {
                ::close(fd);
                return;
            }
            _open.push_back(fd);
        }
        // One client at a time is all the tests need.
        serve(fd);
        {
            // Taken off the list before it is closed. Otherwise stop() could shut down an
            // unrelated descriptor that had been given the same number.
            std::lock_guard lock(_mutex);
            _open.erase(std::remove(_open.begin(), _open.end(), fd), _open.end());
        }
        ::close(fd);
    }
}

void FakeSmtpServer::serve(int fd) {
    std::string buffer, line;
    // Lives as long as the connection, so a login holds for all mails sent over it.
    ReceivedMail mail;
    send(fd, "220 fake.smtp ESMTP\r\n");
    while (readLine(fd, buffer, line)) {
        const std::string command = upper(line.substr(0, line.find(' ')));
        if (command == "EHLO" || command == "HELO") {
            send(fd, "250-fake.smtp\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
        } else if (command == "AUTH") {
            const std::string rest = line.size() > 5 ? line.substr(5) : std::string();
            const std::string mechanism = upper(rest.substr(0, rest.find(' ')));
            if (mechanism == "PLAIN") {
                std::string payload =
                    rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
                // The client may send its credentials along with the command or wait for an empty
                // challenge and send them on the next line.
                if (payload.empty()) {
                    send(fd, "334 \r\n");
                    if (!readLine(fd, buffer, payload)) return;
                }
                const std::string decoded = base64Decode(payload).value_or(std::string());
                // The payload is an optional identity, the user and the password, separated by NUL
                // bytes. For "\0joe\0pw" the separators are at 0 and 4, which gives "joe" and
                // "pw". Undecodable input becomes an empty string and leaves the recorded login as
                // it was.
                const size_t first = decoded.find('\0');
                const size_t second = decoded.find('\0', first + 1);
                if (first != std::string::npos && second != std::string::npos) {
                    mail.user = decoded.substr(first + 1, second - first - 1);
                    mail.password = decoded.substr(second + 1);
                }
            } else {
                // Any mechanism other than PLAIN is handled as LOGIN: two prompts, answered by the
                // user and then the password, each in base64.
                std::string user, password;
                send(fd, "334 VXNlcm5hbWU6\r\n");
                if (!readLine(fd, buffer, user)) return;
                send(fd, "334 UGFzc3dvcmQ6\r\n");
                if (!readLine(fd, buffer, password)) return;
                mail.user = base64Decode(user).value_or(std::string());
                mail.password = base64Decode(password).value_or(std::string());
            }
            send(fd, "235 2.7.0 Authentication successful\r\n");
        } else if (command == "MAIL") {
            mail.from = address(line);
            // A new mail on the same connection must not inherit the previous one's recipients.
            mail.recipients.clear();
            send(fd, "250 OK\r\n");
        } else if (command == "RCPT") {
            bool refuse;
            {
                // Only the flag is read under the lock; the reply goes out after its release, so a
                // slow client cannot block the test's calls.
                std::lock_guard lock(_mutex);
                refuse = _refuse;
            }
            if (refuse) {
                send(fd, "550 No such user\r\n");
            } else {
                mail.recipients.push_back(address(line));
                send(fd, "250 OK\r\n");
            }
        } else if (command == "DATA") {
            send(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
            std::string data;
            while (readLine(fd, buffer, line)) {
                if (line == ".") break;
                // Undoes SMTP dot stuffing: a text line ".x" travels as "..x". The lone dot that
                // ends the data has to be tested first, or it would turn into an empty line.
                if (!line.empty() && line[0] == '.') line.erase(0, 1);
                data += line + "\r\n";
            }
            mail.data = data;
            {
                // Stored before the reply goes out, so a client that has seen the 250 will find
                // its mail in mails().
                std::lock_guard lock(_mutex);
                _mails.push_back(mail);
            }
            send(fd, "250 OK: queued\r\n");
        } else if (command == "QUIT") {
            send(fd, "221 Bye\r\n");
            return;
        } else if (command == "RSET" || command == "NOOP") {
            send(fd, "250 OK\r\n");
        } else {
            send(fd, "502 Command not implemented\r\n");
        }
    }
}

} // namespace fakemail
