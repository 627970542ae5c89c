#include "host/DisplayProbe.h"

#include "host/XAuthority.h"

#include "core/SecondsSetting.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace host {

namespace {

// The bound is one of real time, whatever clock the application's run loop keeps: it is the
// person in front of the screen who waits.
using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

std::chrono::microseconds left(Deadline deadline) {
    return std::max(std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now()),
                    std::chrono::microseconds(0));
}

Deadline deadlineAfter(double seconds) {
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// For poll(): the time left, rounded up to whole milliseconds.
int millisecondsLeft(Deadline deadline) {
    return static_cast<int>((left(deadline).count() + 999) / 1000);
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g second%s", value, value == 1 ? "" : "s");
    return text;
}

// How far a connection came.
struct Connection {
    enum class Step { Connected, Refused, TimedOut };
    Step step = Step::Refused;
    int fd = -1;
    // Why a TCP connection was not made (ECONNREFUSED, EHOSTUNREACH...); 0 when not known.
    int error = 0;
};

// A connection to the Unix socket at the path (in the abstract namespace: as its name with a
// leading zero byte). A server whose queue of waiting clients is full leaves a connection
// waiting until one is taken: the socket's send time-out bounds that wait.
Connection connectUnix(const std::string& path, bool abstract, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) return {};
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    for (;;) {
        const auto wait = left(deadline);
        // A time-out of zero would wait for ever.
        if (wait.count() == 0) break;
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(wait.count() / 1000000);
        limit.tv_usec = static_cast<suseconds_t>(wait.count() % 1000000);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return {Connection::Step::Connected, fd};
        if (errno != EINTR && errno != EAGAIN && errno != EINPROGRESS) {
            ::close(fd);
            return {};
        }
    }
    ::close(fd);
    return {Connection::Step::TimedOut};
}

// A TCP connection to the address; a handshake that neither completes nor fails is bounded.
Connection connectTCP(const addrinfo& address, Deadline deadline) {
    const int fd =
        ::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return {Connection::Step::Refused, -1, errno};
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return {Connection::Step::Connected, fd};
    if (errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        return {Connection::Step::Refused, -1, error};
    }
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, millisecondsLeft(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        ::close(fd);
        return {Connection::Step::TimedOut};
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        if (error == 0) error = errno;
        ::close(fd);
        return {Connection::Step::Refused, -1, error};
    }
    return {Connection::Step::Connected, fd};
}

// A host name's addresses, looked up within the bound. A lookup that takes longer goes on in
// its own thread, which nobody waits for any more; none when the name has no address (the
// look-up's error in *failure) or was not found in time (*timedOut).
struct Addresses {
    ~Addresses() {
        if (list) ::freeaddrinfo(list);
    }
    addrinfo* list = nullptr;
};

std::shared_ptr<Addresses> lookUp(const std::string& host, int port, int family, Deadline deadline,
                                  bool* timedOut, int* failure) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const std::string service = std::to_string(port);
    auto found = std::make_shared<Addresses>();
    // An address written out needs no lookup, and no thread.
    const int numeric = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found->list);
    if (numeric == 0) return found;
    if (numeric != EAI_NONAME) {
        *failure = numeric;
        return nullptr;
    }
    hints.ai_flags = AI_NUMERICSERV;
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int result = 0;
        std::shared_ptr<Addresses> found = std::make_shared<Addresses>();
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, service, hints] {
        addrinfo* list = nullptr;
        const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        std::lock_guard lock(lookup->mutex);
        if (result == 0) lookup->found->list = list;
        lookup->result = result;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        *timedOut = true;
        return nullptr;
    }
    if (lookup->found->list) return lookup->found;
    *failure = lookup->result != 0 ? lookup->result : EAI_NONAME;
    return nullptr;
}

// What the X library's DISPLAY says: "[protocol/][host]:number[.screen]".
struct XDisplayName {
    std::string protocol, host;
    int number = 0;
};

std::optional<XDisplayName> parseXDisplay(const std::string& display) {
    XDisplayName name;
    std::string rest = display;
    if (const size_t slash = rest.rfind('/'); slash != std::string::npos) {
        name.protocol = rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    name.host = rest.substr(0, colon);
    const std::string number = rest.substr(colon + 1, rest.find('.', colon) - colon - 1);
    const std::string screen =
        rest.find('.', colon) == std::string::npos ? "0" : rest.substr(rest.find('.', colon) + 1);
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 6 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(number) || !digits(screen)) return std::nullopt;
    name.number = std::stoi(number);
    // An IPv6 address in brackets.
    if (name.host.size() > 1 && name.host.front() == '[' && name.host.back() == ']')
        name.host = name.host.substr(1, name.host.size() - 2);
    return name;
}

// A connection to the X display, made as the X library makes it; *why says where it stopped
// when it timed out, and for a display on a host that the name gives, why it was not made.
Connection connectX(const XDisplayName& name, Deadline deadline, double bound, std::string* why) {
    const bool unixProtocol = name.protocol == "unix";
    const bool local = name.host.empty() || name.host == "unix" || unixProtocol;
    if (local) {
        if (!name.protocol.empty() && !unixProtocol) return {};
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(name.number);
        Connection c = connectUnix(socket, true, deadline);
        if (c.step == Connection::Step::Refused) c = connectUnix(socket, false, deadline);
        // A display of this machine without a socket is tried over TCP on this machine.
        const bool overTCP =
            c.step == Connection::Step::Refused && name.protocol.empty() && name.host.empty();
        if (!overTCP) {
            if (c.step == Connection::Step::TimedOut)
                *why = "it did not take the connection within " + seconds(bound);
            return c;
        }
    }
    if (!name.protocol.empty() && name.protocol != "tcp" && name.protocol != "inet" &&
        name.protocol != "inet6")
        return {};
    const std::string host = name.host.empty() ? "localhost" : name.host;
    const int family = name.protocol == "inet" ? AF_INET : name.protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
    const int port = 6000 + name.number;
    bool lookupTimedOut = false;
    int lookupFailure = 0;
    const auto addresses = lookUp(host, port, family, deadline, &lookupTimedOut, &lookupFailure);
    if (lookupTimedOut) {
        *why = "the host \"" + host + "\" was not found within " + seconds(bound);
        return {Connection::Step::TimedOut};
    }
    // A display of this machine without a server is told by what its socket says; one on a
    // host that the name gives, by what the network said.
    const bool hostNamed = !name.host.empty();
    if (!addresses) {
        if (hostNamed)
            *why = "the host \"" + host + "\" was not found" +
                   (lookupFailure == EAI_NONAME || lookupFailure == EAI_NODATA
                        ? std::string()
                        : " (" + std::string(::gai_strerror(lookupFailure)) + ")");
        return {};
    }
    // The addresses in their order, as the X library tries them: the first that takes the
    // connection is the display.
    int error = 0;
    for (const addrinfo* a = addresses->list; a; a = a->ai_next) {
        Connection c = connectTCP(*a, deadline);
        if (c.step == Connection::Step::Connected) return c;
        if (c.step == Connection::Step::TimedOut) {
            *why = "it did not take the connection within " + seconds(bound);
            return c;
        }
        // Of several addresses, a refusal tells most (a machine that is there and has no X
        // server), else the first's reason.
        if (error == 0 || c.error == ECONNREFUSED) error = c.error;
    }
    if (hostNamed) {
        const std::string to = "the connection to port " + std::to_string(port) + " of \"" + host + "\"";
        *why = error == ECONNREFUSED
                   ? to + " was refused"
                   : to + " failed" + (error == 0 ? "" : " (" + std::string(std::strerror(error)) + ")");
    }
    return {};
}

// Reads `size` bytes into `into` within the deadline; false when they do not come in time. A
// server that closes the connection (or breaks it) has answered as well: *closed.
bool readWithin(int fd, char* into, size_t size, Deadline deadline, bool* closed) {
    size_t have = 0;
    while (have < size) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, into + have, size - have, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            *closed = true;
            return true;
        }
        have += static_cast<size_t>(n);
    }
    return true;
}

// How far a server's answer came.
enum class AnswerRead { Whole, Partial, Closed };

// What a server answers first: a message of `header` bytes, the rest of whose length the header
// tells (`restOf`), read whole (into *whole, when given; shorter when the server closed).
template <typename RestOf>
AnswerRead answers(int fd, const void* request, size_t size, Deadline deadline, size_t header, RestOf restOf,
                   std::string* whole = nullptr) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::send(fd, request, size, MSG_NOSIGNAL) < 0 && errno != EAGAIN) return AnswerRead::Closed;
    std::vector<char> answer(header);
    bool closed = false;
    if (!readWithin(fd, answer.data(), header, deadline, &closed)) return AnswerRead::Partial;
    if (closed) return AnswerRead::Closed;
    answer.resize(header + restOf(answer.data()));
    if (!readWithin(fd, answer.data() + header, answer.size() - header, deadline, &closed))
        return AnswerRead::Partial;
    if (closed) return AnswerRead::Closed;
    if (whole) whole->assign(answer.begin(), answer.end());
    return AnswerRead::Whole;
}

// A server's refusal of an X connection, whole: its status (0 refused, 2 asks for another
// authentication), and its reason (its length in the second byte for a refusal, the whole rest,
// padded with zero bytes, for the other).
std::optional<std::string> xRefusal(const std::string& answer) {
    if (answer.size() < 8 || (answer[0] != 0 && answer[0] != 2)) return std::nullopt;
    std::string reason = answer.substr(8);
    if (answer[0] == 0) reason.resize(std::min(reason.size(), size_t{static_cast<uint8_t>(answer[1])}));
    while (!reason.empty() && reason.back() == '\0')
        reason.pop_back();
    return reason;
}

// The opening of an X connection, in this machine's byte order, with the authorization the X
// library would send on it: the server answers with its setup, a refusal, or a request to
// authenticate, each an 8-byte head that gives the length of the rest in 4-byte units. None
// when the authority file cannot be used (why in *unusable).
std::optional<std::string> xOpening(int connection, int display, std::string* unusable) {
    const XAuthorityLookup lookup = xAuthorizationFor(connection, display);
    if (!lookup.unusable.empty()) {
        *unusable = lookup.unusable;
        return std::nullopt;
    }
    const std::optional<XAuthorization>& authorization = lookup.authorization;
    const std::string name = authorization ? authorization->name : "";
    const std::string data = authorization ? authorization->data : "";
    std::string request(12, '\0');
    request[0] = std::endian::native == std::endian::little ? 'l' : 'B';
    const auto put16 = [&](size_t at, size_t value) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(request.data() + at, &v, sizeof v);
    };
    put16(2, 11);
    put16(6, name.size());
    put16(8, data.size());
    const auto padded = [](std::string text) {
        text.resize((text.size() + 3) / 4 * 4, '\0');
        return text;
    };
    return request + padded(name) + padded(data);
}

constexpr char kConnectionLost[] = "its connection was lost";

// The Wayland wire: each message a head of the object's id and its size (in bytes, the head
// included) with its opcode, then its arguments in 4-byte units; strings as their length
// (with the closing zero) and their bytes, padded to 4.
constexpr size_t kWaylandHead = 8;
// The Wayland library's largest message.
constexpr size_t kWaylandLargest = 4096;
constexpr uint32_t kWaylandDisplay = 1, kWaylandRegistry = 2, kWaylandCallback = 3;

uint32_t word(const char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The interface a wl_registry.global event (name, interface, version) announces; none when the
// event is not one.
std::optional<std::string> announcedInterface(const std::vector<char>& body) {
    if (body.size() < 12) return std::nullopt;
    const uint32_t length = word(body.data() + 4);
    const size_t padded = (size_t{length} + 3) / 4 * 4;
    if (length == 0 || 8 + padded + 4 != body.size() || body[8 + length - 1] != '\0') return std::nullopt;
    return std::string(body.data() + 8, length - 1);
}

// The reason of a wl_display.error event (object, code, message), as the server worded it, cut
// to its first kShownBytes bytes.
std::string errorMessage(const std::vector<char>& body) {
    constexpr size_t kShownBytes = 100;
    if (body.size() < 12) return {};
    const uint32_t length = word(body.data() + 8);
    if (length == 0 || 12 + size_t{length} > body.size()) return {};
    std::string message(body.data() + 12, length - 1);
    message.resize(std::min({std::strlen(message.c_str()), kShownBytes}));
    return message;
}

} // namespace

DisplayProbe::DisplayProbe(Outcome outcome, std::string why, int connection)
    : _outcome(outcome)
    , _why(std::move(why))
    , _connection(connection) {
    if (_connection < 0) return;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(_connection, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return;
    _server.assign(reinterpret_cast<const char*>(&peer), size);
}

DisplayProbe::DisplayProbe(DisplayProbe&& other) noexcept
    : _outcome(other._outcome)
    , _why(std::move(other._why))
    , _connection(std::exchange(other._connection, -1))
    , _server(std::move(other._server)) {}

DisplayProbe& DisplayProbe::operator=(DisplayProbe&& other) noexcept {
    if (this != &other) {
        if (_connection >= 0) ::close(_connection);
        _outcome = other._outcome;
        _why = std::move(other._why);
        _connection = std::exchange(other._connection, -1);
        _server = std::move(other._server);
    }
    return *this;
}

DisplayProbe::~DisplayProbe() {
    if (_connection >= 0) ::close(_connection);
}

double displayAnswerSeconds() {
    // Read once: the setting is the process's, and a bad one is said once.
    static const double seconds =
        core::secondsSetting("host", kDisplayTimeoutVariable, std::getenv(kDisplayTimeoutVariable),
                             "a display keeps 10 seconds to answer")
            .value_or(kDisplayAnswerSeconds);
    return seconds;
}

DisplayProbe DisplayProbe::x11(const std::string& display, double bound) {
    return x11(display, deadlineAfter(bound), bound);
}

DisplayProbe DisplayProbe::wayland(const std::string& socketPath, double bound) {
    return wayland(socketPath, deadlineAfter(bound), bound);
}

DisplayProbe DisplayProbe::x11(const std::string& display, Deadline deadline, double bound) {
    const std::optional<XDisplayName> name = parseXDisplay(display);
    if (!name) return {Outcome::NotReached, {}, -1};
    std::string why;
    const Connection c = connectX(*name, deadline, bound, &why);
    if (c.step == Connection::Step::TimedOut) return {Outcome::Silent, why, -1};
    if (c.step == Connection::Step::Refused) return {Outcome::NotReached, why, -1};
    // Only the whole answer counts: a server that sends part of it and stops would hold the X
    // library for ever.
    // An authority file the X library would never finish reading is told before the library is
    // let near it.
    std::string unusable;
    const std::optional<std::string> request = xOpening(c.fd, name->number, &unusable);
    if (!request) {
        ::close(c.fd);
        return {Outcome::Failed, unusable, -1};
    }
    const auto rest = [](const char* head) {
        uint16_t units;
        std::memcpy(&units, head + 6, sizeof units);
        return size_t{units} * 4;
    };
    std::string whole;
    const AnswerRead answer = answers(c.fd, request->data(), request->size(), deadline, 8, rest, &whole);
    if (answer != AnswerRead::Whole) {
        ::close(c.fd);
        if (answer == AnswerRead::Closed) return {Outcome::Failed, kConnectionLost, -1};
        return {Outcome::Silent, "it did not answer within " + seconds(bound), -1};
    }
    // The X library would print a refusal's reason straight onto the terminal, whatever it
    // holds: the display is told as refused here, and never handed to the library.
    if (const std::optional<std::string> reason = xRefusal(whole)) {
        ::close(c.fd);
        return {Outcome::Refused, "it refused the connection: \"" + *reason + "\"", -1};
    }
    return {Outcome::Answered, {}, c.fd};
}

DisplayProbe DisplayProbe::wayland(const std::string& socketPath, Deadline deadline, double bound) {
    const Connection c = connectUnix(socketPath, false, deadline);
    if (c.step == Connection::Step::TimedOut)
        return {Outcome::Silent, "it did not take the connection within " + seconds(bound), -1};
    if (c.step == Connection::Step::Refused) return {Outcome::NotReached, {}, -1};
    // wl_display.get_registry (object 1, request 1) with a new registry, object 2, and
    // wl_display.sync (request 0) with a new callback, object 3: the compositor answers with
    // its globals and then the callback's "done". A server that hangs up or breaks the wire
    // would have SDL's start go on without a display and crash.
    const uint32_t request[6] = {kWaylandDisplay, 12u << 16 | 1, kWaylandRegistry,
                                 kWaylandDisplay, 12u << 16 | 0, kWaylandCallback};
    const auto failed = [&](std::string why) {
        ::close(c.fd);
        return DisplayProbe(Outcome::Failed, std::move(why), -1);
    };
    ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    if (::send(c.fd, request, sizeof request, MSG_NOSIGNAL) < 0 && errno != EAGAIN)
        return failed(kConnectionLost);
    std::vector<bool> offered(std::size(kWaylandGlobals));
    for (;;) {
        char head[kWaylandHead];
        bool closed = false;
        if (!readWithin(c.fd, head, sizeof head, deadline, &closed)) break;
        if (closed) return failed(kConnectionLost);
        const uint32_t object = word(head), size = word(head + 4) >> 16, opcode = word(head + 4) & 0xffff;
        if (size < kWaylandHead || size > kWaylandLargest || size % 4 != 0)
            return failed("it sent what is no Wayland message");
        std::vector<char> body(size - kWaylandHead);
        if (!readWithin(c.fd, body.data(), body.size(), deadline, &closed)) break;
        if (closed) return failed(kConnectionLost);
        if (object == kWaylandDisplay && opcode == 0) {
            const std::string message = errorMessage(body);
            return failed("it ended the connection with an error" +
                          (message.empty() ? "" : " (" + message + ")"));
        }
        if (object == kWaylandRegistry && opcode == 0) {
            const std::optional<std::string> interface = announcedInterface(body);
            if (!interface) return failed("it sent what is no Wayland message");
            for (size_t i = 0; i < std::size(kWaylandGlobals); ++i)
                if (*interface == kWaylandGlobals[i]) offered[i] = true;
            continue;
        }
        if (object != kWaylandCallback) continue;
        // The round trip is done: every global came before it.
        std::string lacking;
        for (size_t i = 0; i < std::size(kWaylandGlobals); ++i)
            if (!offered[i])
                lacking += std::string(lacking.empty() ? "no " : " and no ") + kWaylandGlobals[i];
        if (!lacking.empty()) return failed("it offers " + lacking + ", which the window needs");
        return {Outcome::Answered, {}, c.fd};
    }
    ::close(c.fd);
    return {Outcome::Silent, "it did not answer within " + seconds(bound), -1};
}

} // namespace host
