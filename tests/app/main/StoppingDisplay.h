#pragma once
// A display between the application's window and an X server of the test's own. It passes
// every byte on until the test tells it to stop answering; from then on the window's requests
// still reach the server, but nothing comes back: a display whose connection hangs (a remote
// one whose network went away, a server that stopped). It tells the test once a reply was
// kept from the window: the window's thread waits for it, as Xlib and the GL library wait for
// the answer to each request that has one. It can also refuse requests of the window with X
// errors, as a server does.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rizaretest {

// What an X server sends one client, cut into its messages as they come: the answer to the
// connection, then replies (to the requests that have one), errors and events.
class XServerMessages {
public:
    // `bigEndian`: the byte order the client chose, which the server writes in.
    explicit XServerMessages(bool bigEndian)
        : _bigEndian(bigEndian) {}

    // Takes the next bytes; true when they complete a reply.
    bool take(const char* data, size_t size) {
        _bytes.append(data, size);
        bool replied = false;
        size_t at = 0;
        for (;;) {
            const size_t left = _bytes.size() - at;
            size_t length;
            bool reply = false;
            if (!_connected) {
                // Its status and version, and the length of the rest in 4-byte units.
                if (left < 8) break;
                length = 8 + size_t{number16(at + 6)} * 4;
            } else {
                // 32 bytes; a reply and a generic event say how many more in 4-byte units.
                if (left < 32) break;
                const uint8_t type = byte(at) & 0x7f;
                reply = type == kReply;
                length = 32 + (reply || type == kGenericEvent ? size_t{number32(at + 4)} * 4 : 0);
            }
            if (left < length) break;
            replied = replied || reply;
            if (_connected) _sequence = number16(at + 2);
            _connected = true;
            at += length;
        }
        _bytes.erase(0, at);
        return replied;
    }

    // The client is in, and what came so far ends with a whole message: another may follow.
    bool atBoundary() const { return _connected && _bytes.empty(); }
    // An X error of the server (`code`) for a request of the client (`major`), with the sequence
    // number of the last message: one the client has sent, as every error names.
    std::string error(uint8_t code, uint8_t major) const {
        std::string e(32, '\0');
        e[1] = static_cast<char>(code);
        e[2] = static_cast<char>(_bigEndian ? _sequence >> 8 : _sequence & 0xff);
        e[3] = static_cast<char>(_bigEndian ? _sequence & 0xff : _sequence >> 8);
        e[10] = static_cast<char>(major);
        return e;
    }

private:
    static constexpr uint8_t kReply = 1;
    static constexpr uint8_t kGenericEvent = 35;

    uint8_t byte(size_t i) const { return static_cast<uint8_t>(_bytes[i]); }
    uint16_t number16(size_t i) const {
        return static_cast<uint16_t>(_bigEndian ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i));
    }
    uint32_t number32(size_t i) const {
        return _bigEndian ? uint32_t{number16(i)} << 16 | number16(i + 2)
                          : uint32_t{number16(i + 2)} << 16 | number16(i);
    }

    bool _bigEndian;
    bool _connected = false;
    uint16_t _sequence = 0;
    std::string _bytes;
};

class StoppingDisplay {
public:
    // `server`: the X server's display, ":<number>", reached through its local socket.
    explicit StoppingDisplay(const std::string& server)
        : _serverSocket("/tmp/.X11-unix/X" + server.substr(server.find(':') + 1)) {
        _listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_listening < 0 || ::pipe2(_wake, O_CLOEXEC) != 0) return;
        // An X display of this machine over TCP: port 6000 and its number.
        for (int number = 100; number < 200; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            if (::bind(_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(_listening, 4) == 0) {
                _name = "127.0.0.1:" + std::to_string(number);
                break;
            }
        }
        if (!_name.empty()) _relay = std::thread([this] { relay(); });
    }
    ~StoppingDisplay() {
        if (_relay.joinable()) {
            const char wake = 0;
            (void)::write(_wake[1], &wake, 1);
            _relay.join();
        }
        for (int fd : {_listening, _wake[0], _wake[1]})
            if (fd >= 0) ::close(fd);
    }
    StoppingDisplay(const StoppingDisplay&) = delete;
    StoppingDisplay& operator=(const StoppingDisplay&) = delete;

    // As DISPLAY names it; empty when no port was free.
    const std::string& name() const { return _name; }
    void stopAnswering() { _stopped = true; }
    // The connections are cut while the server lives, as a forwarding whose link dropped (an
    // `ssh -X` that ended): every one is closed, and no new one is let through.
    void cutOff() {
        const char cut = 'c';
        (void)::write(_wake[1], &cut, 1);
    }
    // A reply was kept from the window after stopAnswering(): it waits for it now.
    bool waitedOn() const { return _waitedOn; }
    // The server refuses `count` requests of the window: after its next message to the window,
    // that many X errors (BadValue on X_ChangeProperty) follow it, as a server sends them for
    // requests it refuses.
    void refuseRequests(int count) { _refusals = count; }

private:
    struct Connection {
        int client = -1, server = -1;
        // Known from the client's first byte.
        std::optional<XServerMessages> answers;
    };

    int connectToServer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, _serverSocket.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    static bool writeAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void relay() {
        std::vector<Connection> connections;
        bool linkDropped = false;
        for (;;) {
            std::vector<pollfd> watched{{_wake[0], POLLIN, 0}, {_listening, POLLIN, 0}};
            for (const Connection& c : connections) {
                watched.push_back({c.client, POLLIN, 0});
                watched.push_back({c.server, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) {
                char wake = 0;
                if (::read(_wake[0], &wake, 1) != 1 || wake != 'c') break;
                for (const Connection& c : connections) {
                    ::close(c.client);
                    ::close(c.server);
                }
                connections.clear();
                linkDropped = true;
                continue;
            }
            for (size_t i = 0; i < connections.size(); ++i) {
                Connection& c = connections[i];
                bool open = true;
                char buffer[65536];
                if (watched[2 + 2 * i].revents) {
                    const ssize_t n = ::read(c.client, buffer, sizeof buffer);
                    open = n > 0 && writeAll(c.server, buffer, static_cast<size_t>(n));
                    if (open && !c.answers) c.answers.emplace(buffer[0] == 'B');
                }
                if (open && watched[3 + 2 * i].revents) {
                    const ssize_t n = ::read(c.server, buffer, sizeof buffer);
                    open = n > 0 && c.answers;
                    if (open) {
                        const bool replied = c.answers->take(buffer, static_cast<size_t>(n));
                        if (_stopped)
                            _waitedOn = _waitedOn || replied;
                        else
                            open = writeAll(c.client, buffer, static_cast<size_t>(n));
                        if (const int refusals = _refusals.load();
                            open && refusals > 0 && c.answers->atBoundary()) {
                            std::string errors;
                            for (int e = 0; e < refusals; ++e)
                                errors += c.answers->error(kBadValue, kChangeProperty);
                            _refusals = 0;
                            open = writeAll(c.client, errors.data(), errors.size());
                        }
                    }
                }
                if (!open) {
                    // Both ends go; the watched list is made anew, so the others keep their places.
                    ::close(c.client);
                    ::close(c.server);
                    c.client = c.server = -1;
                }
            }
            std::erase_if(connections, [](const Connection& c) { return c.client < 0; });
            // A new one joins the watched ones at the next round.
            if (watched[1].revents & POLLIN) {
                Connection c;
                c.client = ::accept4(_listening, nullptr, nullptr, SOCK_CLOEXEC);
                c.server = c.client >= 0 && !linkDropped ? connectToServer() : -1;
                if (c.server >= 0)
                    connections.push_back(std::move(c));
                else if (c.client >= 0)
                    ::close(c.client);
            }
        }
        for (const Connection& c : connections) {
            ::close(c.client);
            ::close(c.server);
        }
    }

    std::string _serverSocket;
    std::string _name;
    int _listening = -1;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stopped{false};
    std::atomic<bool> _waitedOn{false};
    std::atomic<int> _refusals{0};
    static constexpr uint8_t kBadValue = 2;
    static constexpr uint8_t kChangeProperty = 18;
    std::thread _relay;
};

} // namespace rizaretest
