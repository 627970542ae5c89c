#include "device/URLHandOver.h"

#include "device/Application.h"

#include "core/Descriptor.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "core/ThreadPreparation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace device {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kLog[] = "URLs";
constexpr char kOpen[] = "open ";
constexpr size_t kOpenLength = sizeof kOpen - 1;
// A sender has this long to send its request once connected; it waits this long for the answer
// (the main run loop may be busy for a moment).
constexpr auto kRequestTime = std::chrono::seconds(10);
// Senders served at once; more wait in the socket's queue until one is done.
constexpr size_t kMaximumSenders = 8;
constexpr int kBacklog = 16;
// An answer line is short: "ok" or "refused" with a few words.
constexpr size_t kMaximumAnswerLength = 256;

std::string reasonOf(int error) {
    return std::error_code(error, std::generic_category()).message();
}

using core::Descriptor;

// Sets the socket's waits for sending and receiving to what is left until `deadline`; false
// once nothing is left.
bool waitAtMostUntil(int fd, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // A zero time-out would mean no time-out at all.
    const timeval limit{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return true;
}

// Where the socket lies: its folder, opened once so that every look at the socket's place is
// in that folder, and the address for bind() and connect(). An address holds 107 bytes of
// path; a longer one goes through the folder's descriptor.
struct Place {
    Descriptor folder;
    std::string path;
    sockaddr_un address{};
    socklen_t length = 0;
};

std::optional<Place> placeIn(const std::string& root, int* error) {
    Place place;
    place.folder = Descriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder) {
        *error = errno;
        return std::nullopt;
    }
    place.path = core::FileSystem::join(root, URLHandOver::kFileName);
    std::string name = place.path;
    if (name.size() >= sizeof place.address.sun_path)
        name = "/proc/self/fd/" + std::to_string(place.folder.get()) + "/" + URLHandOver::kFileName;
    place.address.sun_family = AF_UNIX;
    std::memcpy(place.address.sun_path, name.c_str(), name.size() + 1);
    place.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    return place;
}

// What lies in the socket's place when it is not a socket of this user; empty when it is.
std::string otherThanOwnSocket(const struct stat& found) {
    if (S_ISSOCK(found.st_mode))
        return found.st_uid == ::geteuid() ? std::string() : "a socket of another user";
    if (S_ISLNK(found.st_mode)) return "a symbolic link";
    if (S_ISDIR(found.st_mode)) return "a folder";
    if (S_ISREG(found.st_mode)) return "a regular file";
    return "a special file";
}

// The answer is small and the connection fresh: it never waits.
void answer(int fd, const std::string& line) {
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// The socket and the thread that serves it. Main-loop blocks that hand a URL over hold it
// weakly: once listening stops, what is still queued is dropped.
struct URLHandOver::Listener : std::enable_shared_from_this<Listener> {
    Descriptor folder;
    Descriptor socket;
    Descriptor wake; // written once to end the thread
    dev_t device = 0;
    ino_t inode = 0;
    std::thread thread;

    struct Sender {
        Descriptor connection;
        std::string request;
        Clock::time_point deadline;
    };

    void serve();
    void accept(std::vector<Sender>& senders);
    bool read(Sender& sender);
    void handOver(Sender& sender);
    void stop();
};

void URLHandOver::Listener::serve() {
    std::vector<Sender> senders;
    for (;;) {
        core::prepareCurrentThread();
        std::vector<pollfd> polled{{wake.get(), POLLIN, 0}};
        const bool accepting = senders.size() < kMaximumSenders;
        if (accepting) polled.push_back({socket.get(), POLLIN, 0});
        const size_t first = polled.size();
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (const Sender& sender : senders) {
            polled.push_back({sender.connection.get(), POLLIN, 0});
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(sender.deadline - now).count();
            const int wait = static_cast<int>(std::max<int64_t>(left, 0));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
            core::logWarning(kLog, "URLs from other programs are no longer taken: %@", reasonOf(errno));
            return;
        }
        if (polled[0].revents != 0) return;
        // From the back, so that the earlier ones keep their places.
        const Clock::time_point later = Clock::now();
        for (size_t i = senders.size(); i-- > 0;) {
            bool done = polled[first + i].revents != 0 && read(senders[i]);
            if (!done && later >= senders[i].deadline) {
                answer(senders[i].connection.get(), "refused the request took too long\n");
                done = true;
            }
            if (done) senders.erase(senders.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (accepting && (polled[1].revents & POLLIN) != 0) accept(senders);
    }
}

void URLHandOver::Listener::accept(std::vector<Sender>& senders) {
    while (senders.size() < kMaximumSenders) {
        Descriptor peer(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // none waiting
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != ::geteuid()) {
            core::logWarning(kLog,
                             "a process of user %d was not answered: URLs are taken from this user only",
                             static_cast<int>(credentials.uid));
            continue;
        }
        senders.push_back({std::move(peer), {}, Clock::now() + kRequestTime});
    }
}

// Reads what the sender sent; true when done with it (handed over, answered or gone).
bool URLHandOver::Listener::read(Sender& sender) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(sender.connection.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n <= 0) return true; // gone before a whole request
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(n)));
        sender.request.append(buffer, end ? static_cast<size_t>(end - buffer) : static_cast<size_t>(n));
        if (sender.request.size() >= kMaximumRequestLength) {
            answer(sender.connection.get(), "refused the request is too long\n");
            return true;
        }
        if (end) {
            handOver(sender);
            return true;
        }
    }
}

void URLHandOver::Listener::handOver(Sender& sender) {
    if (sender.request.size() <= kOpenLength || sender.request.compare(0, kOpenLength, kOpen) != 0) {
        answer(sender.connection.get(), "refused not a request to open a URL\n");
        return;
    }
    auto connection = std::make_shared<Descriptor>(std::move(sender.connection));
    std::weak_ptr<Listener> weakSelf = weak_from_this();
    core::RunLoop::main().async([weakSelf, connection, url = sender.request.substr(kOpenLength)] {
        if (!weakSelf.lock()) return;
        // The application comes forward with it and checks the URL as every URL from outside;
        // its answer is always yes.
        Application::shared().bringForwardWithURL(url);
        answer(connection->get(), "ok\n");
    });
}

void URLHandOver::Listener::stop() {
    const uint64_t one = 1;
    (void)::write(wake.get(), &one, sizeof one);
    if (thread.joinable()) thread.join();
    // Only the socket made here: a later run may have put its own in the place meanwhile.
    struct stat found {};
    if (::fstatat(folder.get(), kFileName, &found, AT_SYMLINK_NOFOLLOW) == 0 && found.st_dev == device &&
        found.st_ino == inode)
        (void)::unlinkat(folder.get(), kFileName, 0);
}

URLHandOver::URLHandOver(std::string path, std::shared_ptr<Listener> listener)
    : _path(std::move(path))
    , _listener(std::move(listener)) {}

URLHandOver::~URLHandOver() {
    _listener->stop();
}

std::unique_ptr<URLHandOver> URLHandOver::listen(const std::string& root, std::string* refusal) {
    int error = 0;
    std::optional<Place> place = placeIn(root, &error);
    const std::string path = place ? place->path : core::FileSystem::join(root, kFileName);
    auto refuse = [&](const std::string& reason) {
        if (refusal) *refusal = path + ": " + reason;
        return std::unique_ptr<URLHandOver>();
    };
    if (!place) return refuse(reasonOf(error));
    const int folder = place->folder.get();
    struct stat found {};
    if (::fstatat(folder, kFileName, &found, AT_SYMLINK_NOFOLLOW) == 0) {
        if (std::string other = otherThanOwnSocket(found); !other.empty())
            return refuse("it is " + other + ", not this application's socket; it is left as it is");
        // A socket that a run which ended left behind: the caller holds the folder's lock.
        if (::unlinkat(folder, kFileName, 0) != 0 && errno != ENOENT) return refuse(reasonOf(errno));
    } else if (errno != ENOENT) {
        return refuse(reasonOf(errno));
    }

    auto listener = std::make_shared<Listener>();
    listener->socket = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener->socket) return refuse(reasonOf(errno));
    // The socket's file takes this mode less the umask: it is never open to others, not even
    // before the mode is set below.
    (void)::fchmod(listener->socket.get(), 0600);
    // Fails when anything took the place since it was looked at: bind() never replaces a file.
    if (::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&place->address), place->length) !=
        0)
        return refuse(reasonOf(errno));
    struct stat bound {};
    bool owned = ::fstatat(folder, kFileName, &bound, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(bound.st_mode);
    // The owner must be able to write to it to connect, whatever the umask took away.
    if (owned && (bound.st_mode & 07777) != 0600)
        owned = ::fchmodat(folder, kFileName, 0600, AT_SYMLINK_NOFOLLOW) == 0;
    if (!owned || ::listen(listener->socket.get(), kBacklog) != 0) {
        const int reason = errno;
        if (S_ISSOCK(bound.st_mode)) (void)::unlinkat(folder, kFileName, 0);
        return refuse(reasonOf(reason));
    }
    listener->wake = Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!listener->wake) {
        const int reason = errno;
        (void)::unlinkat(folder, kFileName, 0);
        return refuse(reasonOf(reason));
    }
    listener->device = bound.st_dev;
    listener->inode = bound.st_ino;
    listener->folder = std::move(place->folder);
    // The thread that calls this is the main thread, before the listening thread asks for it.
    (void)core::RunLoop::main();
    listener->thread = std::thread([raw = listener.get()] { raw->serve(); });
    return std::unique_ptr<URLHandOver>(new URLHandOver(path, std::move(listener)));
}

URLHandOver::Sent URLHandOver::send(const std::string& root, const std::string& url, double limit) {
    Sent sent;
    auto refused = [&](std::string reason) {
        sent.delivery = Delivery::Refused;
        sent.reason = std::move(reason);
        return sent;
    };
    if (url.size() > kMaximumURLLength)
        return refused("the URL is longer than " + std::to_string(kMaximumURLLength) + " characters");
    // A line break would end the request early, and no URL holds one.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return refused("the URL holds a control character");

    int error = 0;
    std::optional<Place> place = placeIn(root, &error);
    if (!place) return sent; // no data folder: nothing runs on it
    struct stat found {};
    if (::fstatat(place->folder.get(), kFileName, &found, AT_SYMLINK_NOFOLLOW) != 0) return sent;
    if (std::string other = otherThanOwnSocket(found); !other.empty()) {
        sent.reason = place->path + " is " + other + ", not this application's socket; it is left as it is";
        return sent;
    }
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection) return refused(reasonOf(errno));
    // One deadline for the whole exchange: a listener whose queue stays full, or one that takes
    // the request or answers a byte at a time, holds the sender no longer than that.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    auto unanswered = [&] {
        return refused(core::format("the running application did not answer within %g seconds", limit));
    };
    auto timedOut = [](int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; };
    int connected;
    do {
        if (!waitAtMostUntil(connection.get(), deadline)) return unanswered();
        connected =
            ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&place->address), place->length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // Nobody listens: the socket of a run that ended, replaced at the next start.
        if (errno == ECONNREFUSED || errno == ENOENT) return sent;
        if (timedOut(errno)) return unanswered();
        return refused(place->path + ": " + reasonOf(errno));
    }
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return refused(place->path + ": " + reasonOf(errno));
    if (credentials.uid != ::geteuid())
        return refused(place->path + " is listened on by a process of another user (process " +
                       std::to_string(credentials.pid) + "); the URL was not sent");
    sent.listener = credentials.pid;

    const std::string request = kOpen + url + "\n";
    for (size_t written = 0; written < request.size();) {
        if (!waitAtMostUntil(connection.get(), deadline)) return unanswered();
        const ssize_t n =
            ::send(connection.get(), request.data() + written, request.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && timedOut(errno)) return unanswered();
        if (n <= 0) return refused("the running application did not take the URL: " + reasonOf(errno));
        written += static_cast<size_t>(n);
    }
    std::string line;
    char c = 0;
    for (;;) {
        if (!waitAtMostUntil(connection.get(), deadline)) return unanswered();
        const ssize_t n = ::recv(connection.get(), &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && timedOut(errno)) return unanswered();
        if (n <= 0 || c == '\n' || line.size() >= kMaximumAnswerLength) break;
        // Printed as it stands: nothing but plain text.
        line += c >= 0x20 && c < 0x7f ? c : '?';
    }
    if (line == "ok") {
        sent.delivery = Delivery::Delivered;
        return sent;
    }
    constexpr std::string_view kRefused = "refused ";
    if (line.rfind(kRefused, 0) == 0) return refused(line.substr(kRefused.size()));
    return refused("the running application ended the connection without an answer");
}

} // namespace device
