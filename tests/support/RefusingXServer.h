#pragma once
// An X server of the test's own, over TCP on this machine, that refuses: either every
// connection, with a reason of the test's choosing (as a server refuses a client without the
// right authorization), or, once it has let a client in (the set-up of xSetupAccepted()),
// every request of it, with an X error that names the request's opcodes and sequence number as
// a server does. It serves any number of clients, each as long as it stays.
#include "support/DisplayListener.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class RefusingXServer {
public:
    // BadRequest: the server does not know the request.
    static constexpr uint8_t kBadRequest = 1;

    // Refuses every request with the error `code`.
    static std::unique_ptr<RefusingXServer> everyRequest(uint8_t code = kBadRequest) {
        return std::unique_ptr<RefusingXServer>(new RefusingXServer(code, {}));
    }
    // Refuses every connection with `reason`.
    static std::unique_ptr<RefusingXServer> everyConnection(std::string reason) {
        return std::unique_ptr<RefusingXServer>(new RefusingXServer(0, std::move(reason)));
    }

    ~RefusingXServer() {
        const char wake = 0;
        (void)::write(_wake[1], &wake, 1);
        if (_server.joinable()) _server.join();
        for (int fd : {_listening, _wake[0], _wake[1]})
            if (fd >= 0) ::close(fd);
    }
    RefusingXServer(const RefusingXServer&) = delete;
    RefusingXServer& operator=(const RefusingXServer&) = delete;

    // As DISPLAY names it ("127.0.0.1:<number>"); empty when no port was free.
    const std::string& name() const { return _name; }

private:
    RefusingXServer(uint8_t code, std::string reason)
        : _code(code)
        , _reason(std::move(reason)) {
        if (::pipe2(_wake, O_CLOEXEC) != 0) return;
        _listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(_listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        for (int number = 400; number < 500 && _name.empty(); ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            if (::bind(_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(_listening, 16) == 0)
                _name = "127.0.0.1:" + std::to_string(number);
        }
        if (!_name.empty()) _server = std::thread([this] { serve(); });
    }

    struct Client {
        int fd = -1;
        std::string in;
        bool opened = false;
        uint16_t sequence = 0;
    };

    static size_t padded(size_t size) { return (size + 3) / 4 * 4; }
    static uint16_t number16(const std::string& bytes, size_t at) {
        uint16_t value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
    static void put16(std::string& bytes, uint16_t value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    // The answer to a client's opening: the set-up, or the refusal with its reason.
    std::string opening() const {
        if (_reason.empty()) return xSetupAccepted();
        std::string answer{'\0', static_cast<char>(_reason.size())};
        put16(answer, 11);
        put16(answer, 0);
        put16(answer, static_cast<uint16_t>(padded(_reason.size()) / 4));
        answer += _reason;
        answer.resize(8 + padded(_reason.size()), '\0');
        return answer;
    }

    // Answers what the client's bytes hold whole; false once the client is to go.
    bool answer(Client& c) {
        std::string out;
        for (;;) {
            if (!c.opened) {
                // The order byte, the version, and the lengths of the authorization's name and
                // data, each padded to 4 bytes.
                if (c.in.size() < 12) break;
                const size_t size = 12 + padded(number16(c.in, 6)) + padded(number16(c.in, 8));
                if (c.in.size() < size) break;
                c.in.erase(0, size);
                c.opened = true;
                out += opening();
                if (!_reason.empty()) break;
                continue;
            }
            // A request's opcodes, and its length in 4-byte units (0: the next 4 bytes hold it).
            if (c.in.size() < 4) break;
            size_t size = size_t{number16(c.in, 2)} * 4;
            if (size == 0) {
                if (c.in.size() < 8) break;
                uint32_t units;
                std::memcpy(&units, c.in.data() + 4, sizeof units);
                size = size_t{units} * 4;
            }
            if (size < 4 || c.in.size() < size) break;
            const auto major = static_cast<uint8_t>(c.in[0]);
            const auto minor = major >= 128 ? static_cast<uint8_t>(c.in[1]) : uint8_t{0};
            c.in.erase(0, size);
            std::string error{'\0', static_cast<char>(_code)};
            put16(error, ++c.sequence);
            error.append(4, '\0'); // the resource
            put16(error, minor);
            error.push_back(static_cast<char>(major));
            error.resize(32, '\0');
            out += error;
        }
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = ::send(c.fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return _reason.empty() || !c.opened;
    }

    void serve() {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> watched{{_wake[0], POLLIN, 0}, {_listening, POLLIN, 0}};
            for (const Client& c : clients)
                watched.push_back({c.fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) break;
            for (size_t i = 0; i < clients.size(); ++i) {
                if (!watched[2 + i].revents) continue;
                Client& c = clients[i];
                char buffer[65536];
                const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                if (n > 0) c.in.append(buffer, static_cast<size_t>(n));
                if (n <= 0 || !answer(c)) {
                    ::close(c.fd);
                    c.fd = -1;
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
            if (watched[1].revents & POLLIN) {
                Client c;
                c.fd = ::accept4(_listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (c.fd >= 0) clients.push_back(std::move(c));
            }
        }
        for (const Client& c : clients)
            ::close(c.fd);
    }

    uint8_t _code;
    std::string _reason;
    int _listening = -1;
    int _wake[2] = {-1, -1};
    std::string _name;
    std::thread _server;
};

} // namespace testsupport
