/*
 * Runs a loopback proxy with one accepting thread and one thread per client, all sharing a State
 * whose mutex guards the records and the list of open sockets. Each client thread reads a request
 * head, then either relays bytes both ways for a CONNECT to this machine or answers 502. Shutdown
 * marks the state as stopping, unblocks the threads through their sockets and an eventfd, and
 * joins them before the listening descriptors are closed. A separate class points the process's
 * proxy variables at a given URL and restores them in its destructor.
 */
#include "support/net/RecordingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fakehttp {

namespace {

constexpr size_t kMaxProxyHeadBytes = 64 * 1024;

// Repeats after partial sends and interrupted calls. MSG_NOSIGNAL turns a vanished peer into an
// error return instead of a SIGPIPE.
bool sendToPeer(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A connection to 127.0.0.1 or ::1 at the port; -1 for any other host.
int connectToThisMachine(const std::string& authority) {
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:4431"
    // gives "[::1]" and 4431.
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) return -1;
    std::string host = authority.substr(0, colon);
    const int port = std::atoi(authority.c_str() + colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1 && (ntohl(v4->sin_addr.s_addr) >> 24) == 127) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The descriptors and port are set before the accept thread starts and are read without the lock;
// the members after the mutex are used under it.
struct RecordingProxy::State {
    int listenFd = -1;
    int wakeFd = -1;
    int port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;
    bool stopping = false;
    std::vector<int> openFds;
    std::vector<std::thread> connections;
    std::vector<std::string> requestLines;
    std::string received; // every byte of every client, in arrival order per piece

    void record(const char* data, size_t size) {
        std::lock_guard lock(mutex);
        received.append(data, size);
    }
    // Once stopping is set, stop() has already gone through openFds and would miss a new entry. On
    // false the caller still owns the descriptor and must close it.
    bool track(int fd) {
        std::lock_guard lock(mutex);
        if (stopping) return false;
        openFds.push_back(fd);
        return true;
    }
    // Removal and close share one lock, so stop() cannot shut down a descriptor number that has
    // since been reused.
    void forget(int fd) {
        std::lock_guard lock(mutex);
        std::erase(openFds, fd);
        ::close(fd);
    }

    void acceptLoop() {
        while (true) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The eventfd is never read, so once written it stays readable and the loop cannot
            // miss it.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // The lock covers the check, the list entry and the thread's creation. So stop()
            // either finds this socket in the list or has already set stopping, and a quick
            // client's forget() waits until its entry exists.
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            openFds.push_back(fd);
            connections.emplace_back([this, fd] {
                serve(fd);
                forget(fd);
            });
        }
    }

    // Reads until the head is whole; false when the client went away first.
    bool readHead(int fd, std::string& buffer, size_t& headEnd) {
        char chunk[16384];
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            // The limit is tested before each read, so the buffer can grow to 65536 + 16384 =
            // 81920 bytes before the head is refused.
            if (buffer.size() > kMaxProxyHeadBytes) return false;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            record(chunk, static_cast<size_t>(n));
            buffer.append(chunk, static_cast<size_t>(n));
        }
        // headEnd now points past the blank line; bytes from there on already belong to the body
        // or the tunnel.
        headEnd += 4;
        return true;
    }

    void serve(int client) {
        std::string buffer;
        size_t headEnd = 0;
        if (!readHead(client, buffer, headEnd)) return;
        const std::string line = buffer.substr(0, buffer.find("\r\n"));
        {
            std::lock_guard lock(mutex);
            requestLines.push_back(line);
        }
        if (line.rfind("CONNECT ", 0) == 0) {
            const size_t end = line.find(' ', 8);
            const int target = connectToThisMachine(line.substr(8, end == std::string::npos ? end : end - 8));
            if (target >= 0 && track(target)) {
                tunnel(client, target, buffer.substr(headEnd));
                forget(target);
                return;
            }
            // Reached when the connection succeeded but track() refused it because the proxy is
            // stopping.
            if (target >= 0) ::close(target);
        } else {
            // The body is taken in before the answer, since closing a socket with unread data can
            // reset the connection and lose the 502.
            readBody(client, buffer, headEnd);
        }
        const std::string refusal =
            "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        sendToPeer(client, refusal.data(), refusal.size());
    }

    // The announced body of a request in the proxy's plain form, recorded (a short wait: the
    // client sends it right after the head).
    void readBody(int client, const std::string& buffer, size_t headEnd) {
        std::string head = buffer.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t at = head.find("\r\ncontent-length:");
        if (at == std::string::npos) return;
        // 17 is the length of the searched text with its line break; strtoul skips the space after
        // the colon and stops at the line's end.
        size_t left = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        // Part of the body may have arrived with the head: of 100 announced bytes, 30 already
        // buffered leave 70. The min keeps the unsigned count from wrapping below zero.
        left -= std::min(left, buffer.size() - headEnd);
        char chunk[16384];
        while (left > 0) {
            pollfd fds[1] = {{client, POLLIN, 0}};
            // The five seconds apply to each wait, not to the body as a whole.
            if (::poll(fds, 1, 5000) <= 0) return;
            const ssize_t n = ::recv(client, chunk, std::min(sizeof chunk, left), 0);
            if (n <= 0) return;
            record(chunk, static_cast<size_t>(n));
            left -= static_cast<size_t>(n);
        }
    }

    void tunnel(int client, int target, const std::string& early) {
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (!sendToPeer(client, established.data(), established.size())) return;
        // These bytes came in with the head and were recorded by readHead, so they are only
        // forwarded.
        if (!early.empty() && !sendToPeer(target, early.data(), early.size())) return;
        char chunk[16384];
        while (true) {
            pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            for (int i = 0; i < 2; ++i) {
                // A hangup or error also leads to recv, whose result then ends the tunnel. The end
                // of either side ends both directions.
                if (!fds[i].revents) continue;
                const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
                if (n <= 0) return;
                // Index 0 is the client; the target's answers are relayed without being recorded.
                if (i == 0) record(chunk, static_cast<size_t>(n));
                if (!sendToPeer(fds[1 - i].fd, chunk, static_cast<size_t>(n))) return;
            }
        }
    }
};

RecordingProxy::RecordingProxy()
    : _state(std::make_shared<State>()) {
    State& s = *_state;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listenFd < 0) throw std::runtime_error("recording proxy: socket failed");
    int one = 1;
    setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listenFd, 64) != 0) {
        ::close(s.listenFd);
        throw std::runtime_error("recording proxy: bind/listen on 127.0.0.1 failed");
    }
    // Binding to port 0 let the system choose a free port, which is read back here for url().
    socklen_t length = sizeof address;
    getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    s.port = ntohs(address.sin_port);
    s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread's own shared_ptr keeps the state alive while it runs. It starts last because its
    // loop polls both descriptors.
    s.acceptThread = std::thread([state = _state] { state->acceptLoop(); });
}

RecordingProxy::~RecordingProxy() {
    stop();
}

std::string RecordingProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(_state->port);
}

std::vector<std::string> RecordingProxy::requestLines() const {
    std::lock_guard lock(_state->mutex);
    return _state->requestLines;
}

// Counts connections whose head arrived whole; a client that left earlier has no request line.
size_t RecordingProxy::connectionCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->requestLines.size();
}

bool RecordingProxy::received(const std::string& text) const {
    std::lock_guard lock(_state->mutex);
    return _state->received.find(text) != std::string::npos;
}

void RecordingProxy::stop() {
    State& s = *_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.stopping) return;
        s.stopping = true;
        // Shutting down, not closing, wakes threads blocked in recv or poll while they keep
        // ownership of their descriptors.
        for (int fd : s.openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    uint64_t wake = 1;
    [[maybe_unused]] ssize_t n = ::write(s.wakeFd, &wake, sizeof wake);
    // With the accept thread gone, no further connection thread can be added to the list taken
    // below.
    if (s.acceptThread.joinable()) s.acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(s.mutex);
        // The threads are moved out so that they can be joined without the lock; each needs it in
        // forget(), and holding it here would deadlock.
        connections.swap(s.connections);
    }
    for (auto& t : connections)
        t.join();
    ::close(s.listenFd);
    ::close(s.wakeFd);
}

namespace {
// HTTP_PROXY is not listed because libcurl reads that variable in lower case only.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
const char* const kNoProxyVariables[] = {"no_proxy", "NO_PROXY"};
} // namespace

ProxyEnvironment::ProxyEnvironment(const std::string& proxyURL) {
    auto keep = [this](const char* name) {
        const char* value = std::getenv(name);
        // The value is copied because setenv may invalidate getenv's pointer. nullopt marks a
        // variable that was unset, as distinct from one set to an empty string.
        _previous.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    };
    for (const char* name : kProxyVariables) {
        keep(name);
        ::setenv(name, proxyURL.c_str(), 1);
    }
    for (const char* name : kNoProxyVariables) {
        keep(name);
        ::unsetenv(name);
    }
}

ProxyEnvironment::~ProxyEnvironment() {
    for (const auto& [name, value] : _previous) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

} // namespace fakehttp
