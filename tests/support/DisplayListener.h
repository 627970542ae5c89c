#pragma once
// A listening socket at the address of an X or Wayland display, as a display's server that
// does not answer: it takes connections into its queue and never reads them (or, with a queue
// of none, lets no further one in), unless it is told to serve one.
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class DisplayListener {
public:
    DisplayListener() = default;
    DisplayListener(const DisplayListener&) = delete;
    DisplayListener& operator=(const DisplayListener&) = delete;
    ~DisplayListener() {
        // A server still waiting for its connection gives up.
        if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
        if (_server.joinable()) _server.join();
        for (int fd : _clients)
            ::close(fd);
        if (_fd >= 0) ::close(_fd);
    }
    // On 127.0.0.1 (or ::1) at port 6000 + the first free display number from `from` on; the
    // number, or -1.
    int bindX11OverTCP(bool ipv6 = false, int backlog = 8, int from = 300) {
        for (int number = from; number < from + 100; ++number) {
            _fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto port = htons(static_cast<uint16_t>(6000 + number));
            bool bound;
            if (ipv6) {
                sockaddr_in6 a{};
                a.sin6_family = AF_INET6;
                a.sin6_addr = in6addr_loopback;
                a.sin6_port = port;
                bound = ::bind(_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
            } else {
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = port;
                bound = ::bind(_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
            }
            if (bound && ::listen(_fd, backlog) == 0) return number;
            ::close(_fd);
            _fd = -1;
        }
        return -1;
    }
    // At the X display's socket in the abstract namespace for the first free number from 300 on.
    int bindX11Abstract(int backlog = 8) {
        for (int number = 300; number < 400; ++number)
            if (bindUnix("/tmp/.X11-unix/X" + std::to_string(number), true, backlog)) return number;
        return -1;
    }
    bool bindUnix(const std::string& path, bool abstract, int backlog = 8) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(a.sun_path + offset, path.data(), path.size());
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(_fd, reinterpret_cast<const sockaddr*>(&a),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size())) == 0 &&
            ::listen(_fd, backlog) == 0) {
            _path = path;
            _abstract = abstract;
            return true;
        }
        ::close(_fd);
        _fd = -1;
        return false;
    }
    // Fills the queue of a listener bound with backlog 0: one connection of the test's own
    // waits there, untaken, so that the next one is not let in.
    bool fillQueue(const sockaddr* address, socklen_t length, int family) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        _clients.push_back(fd);
        if (::connect(fd, address, length) == 0) return true;
        pollfd p{fd, POLLOUT, 0};
        return errno == EINPROGRESS && ::poll(&p, 1, 10000) == 1;
    }
    bool fillQueueTCP(int number) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(6000 + number));
        return fillQueue(reinterpret_cast<const sockaddr*>(&a), sizeof a, AF_INET);
    }
    bool fillQueueUnix() {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const size_t offset = _abstract ? 1 : 0;
        std::memcpy(a.sun_path + offset, _path.data(), _path.size());
        return fillQueue(reinterpret_cast<const sockaddr*>(&a),
                         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + _path.size()),
                         AF_UNIX);
    }
    // Takes one connection and answers `reply` once it has read `request` whole; a request
    // of another form gets no answer.
    void serve(std::string request, std::string reply) {
        _server = std::thread([this, request = std::move(request), reply = std::move(reply)] {
            const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::string got(request.size(), '\0');
            size_t have = 0;
            while (have < got.size()) {
                const ssize_t n = ::read(client, got.data() + have, got.size() - have);
                if (n <= 0) break;
                have += static_cast<size_t>(n);
            }
            if (got == request) (void)::write(client, reply.data(), reply.size());
            // Held until the test ends, so that only an answer can wake the probe.
            _clients.push_back(client);
        });
    }

private:
    int _fd = -1;
    std::string _path;
    bool _abstract = false;
    std::vector<int> _clients;
    std::thread _server;
};

} // namespace testsupport
