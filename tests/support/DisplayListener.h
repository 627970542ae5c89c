#pragma once
// A listening socket at the address of an X or Wayland display, as a display's server that
// does not answer: it takes connections into its queue and never reads them (or, with a queue
// of none, lets no further one in), unless it is told to serve one, or to give each of its
// first connections an answer (whole, in part, or nothing, or a hang-up) and then hold it, or
// to flood each of them after its answer.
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
        // So does one still sending.
        for (int fd : _clients)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread& flood : _floods)
            flood.join();
        for (int fd : _clients)
            ::close(fd);
        if (_fd >= 0) ::close(_fd);
    }
    // An answer of serveEach() that hangs up on that connection at once.
    static constexpr const char* kHangUp = "(hang up)";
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

    // Takes every connection: the first one's first bytes get answers[0], the second's answers[1]
    // and so on (an empty answer: none); every connection is then held open, unanswered, until
    // the test ends, and those past the answers get nothing at all.
    void serveEach(std::vector<std::string> answers) {
        _server = std::thread([this, answers = std::move(answers)] {
            for (size_t served = 0;; ++served) {
                const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) return;
                if (served < answers.size() && answers[served] == kHangUp) {
                    ::close(client);
                    continue;
                }
                _clients.push_back(client);
                if (served >= answers.size() || answers[served].empty()) continue;
                // Whatever the client opens with: an X client's opening may carry its
                // authorization, a Wayland client's several requests.
                pollfd p{client, POLLIN, 0};
                char opening[4096];
                if (::poll(&p, 1, 60 * 1000) != 1 || ::read(client, opening, sizeof opening) <= 0) continue;
                (void)::write(client, answers[served].data(), answers[served].size());
            }
        });
    }

    // Takes every connection, answers its first bytes with `answer` and then sends `message`
    // over and over, as fast as the client takes it, until the client or the test goes.
    void floodEach(std::string answer, std::string message) {
        _server = std::thread([this, answer = std::move(answer), message = std::move(message)] {
            std::string burst;
            while (burst.size() < 64 * 1024)
                burst += message;
            for (;;) {
                const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) return;
                _clients.push_back(client);
                _floods.emplace_back([client, answer, burst] {
                    pollfd p{client, POLLIN, 0};
                    char opening[4096];
                    if (::poll(&p, 1, 60 * 1000) != 1 || ::read(client, opening, sizeof opening) <= 0) return;
                    if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
                    while (::send(client, burst.data(), burst.size(), MSG_NOSIGNAL) > 0) {
                    }
                });
            }
        });
    }

private:
    int _fd = -1;
    std::string _path;
    bool _abstract = false;
    std::vector<int> _clients;
    std::thread _server;
    std::vector<std::thread> _floods;
};

// An X server's answer to a client's opening that accepts it, as a server of one screen with a
// TrueColor visual of depth 24 sends it in this machine's byte order (the order the X library
// asks for): the X library takes it and goes on to its first requests.
inline std::string xSetupAccepted() {
    std::string a;
    const auto put8 = [&](uint8_t v) { a.push_back(static_cast<char>(v)); };
    const auto put16 = [&](uint16_t v) { a.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto put32 = [&](uint32_t v) { a.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const std::string vendor = "rizare test";
    // Success, protocol 11.0, and the length of the rest in 4-byte units: 32 bytes of fixed
    // fields, the vendor padded to 12, one pixmap format of 8, one screen of 72.
    put8(1);
    put8(0);
    put16(11);
    put16(0);
    put16((32 + 12 + 8 + 72) / 4);
    put32(1);          // release
    put32(0x00200000); // resource ids: base and mask
    put32(0x001fffff);
    put32(256); // motion buffer
    put16(static_cast<uint16_t>(vendor.size()));
    put16(65535); // largest request
    put8(1);      // screens
    put8(1);      // pixmap formats
    put8(0);      // image byte order: least significant first
    put8(0);      // bitmap bit order
    put8(32);     // bitmap scanline unit and pad
    put8(32);
    put8(8); // keycodes
    put8(255);
    put32(0);
    a += vendor + std::string(12 - vendor.size(), '\0');
    put8(24); // format: depth, bits per pixel, scanline pad
    put8(32);
    put8(32);
    a += std::string(5, '\0');
    put32(0x100);    // screen: root window
    put32(0x20);     // default colormap
    put32(0xffffff); // white and black pixels
    put32(0);
    put32(0);   // current input masks
    put16(800); // size in pixels and millimetres
    put16(600);
    put16(200);
    put16(150);
    put16(1); // installed colormaps
    put16(1);
    put32(0x21); // root visual
    put8(0);     // backing stores, save unders
    put8(0);
    put8(24); // root depth
    put8(1);  // depths
    put8(24); // depth 24 with one visual
    put8(0);
    put16(1);
    put32(0);
    put32(0x21); // TrueColor, 8 bits a colour, 256 entries, its masks
    put8(4);
    put8(8);
    put16(256);
    put32(0xff0000);
    put32(0x00ff00);
    put32(0x0000ff);
    put32(0);
    return a;
}

// What a Wayland compositor answers a client's first round trip with, as SDL's start and
// rizare's probe ask it (wl_display.get_registry with the registry as object 2, then
// wl_display.sync with the callback as object 3): a wl_registry.global event for each of
// `globals`, then the callback's "done" and the display's "delete_id" of the callback.
inline std::string waylandRegistryAnswer(const std::vector<std::string>& globals = {"wl_compositor", "wl_shm",
                                                                                    "wl_seat", "wl_output",
                                                                                    "xdg_wm_base"}) {
    std::string a;
    const auto put32 = [&](uint32_t v) { a.append(reinterpret_cast<const char*>(&v), sizeof v); };
    uint32_t name = 1;
    for (const std::string& global : globals) {
        const uint32_t length = static_cast<uint32_t>(global.size() + 1);
        const uint32_t padded = (length + 3) / 4 * 4;
        put32(2);
        put32((8 + 4 + 4 + padded + 4) << 16 | 0);
        put32(name++);
        put32(length);
        a += global + std::string(padded - global.size(), '\0');
        put32(1);
    }
    put32(3);
    put32(12u << 16 | 0);
    put32(1);
    put32(1);
    put32(12u << 16 | 1);
    put32(3);
    return a;
}

} // namespace testsupport
