// URLs handed from another process to the application that runs on the data folder, through
// the socket beside the folder's lock: what reaches the application, and what a program that
// is not the application's own sender, a file planted in the socket's place or a process of
// another user gets.
#include "ClockFixture.h"

#include "device/Application.h"
#include "device/URLHandOver.h"

#include "core/FileSystem.h"
#include "support/Wait.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using device::URLHandOver;
using Delivery = URLHandOver::Delivery;

struct Received : device::ApplicationDelegate {
    std::vector<std::string> urls;
    bool applicationOpenURLSourceApplication(device::Application&, const std::string& url,
                                             const std::string&) override {
        urls.push_back(url);
        return true;
    }
};

// A stream socket bound at `path` (listening when asked), closed with the object.
class LocalSocket {
public:
    explicit LocalSocket(const std::string& path, bool listening = true) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        bound = ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                (!listening || ::listen(_fd, 4) == 0);
    }
    ~LocalSocket() { ::close(_fd); }
    // True when a connection is waiting.
    bool wasConnected() const {
        const int peer = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) ::close(peer);
        return peer >= 0;
    }
    bool bound = false;

private:
    int _fd = -1;
};

class URLHandOverTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "rizare-urls-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        socketPath = folder + "/" + URLHandOver::kFileName;
        device::Application::shared().resetForTesting();
        device::Application::shared().setDelegate(received);
    }
    void TearDown() override {
        device::Application::shared().resetForTesting();
        std::error_code ec;
        fs::remove_all(folder, ec);
        ManualClockTest::TearDown();
    }

    // Sends as `rizare URL` does, on a thread of its own: the answer comes once the main loop,
    // turned here, has handed the URL over.
    URLHandOver::Sent send(const std::string& url, const std::string& root = {}) {
        std::atomic<bool> done{false};
        URLHandOver::Sent sent;
        std::thread sender([&] {
            sent = URLHandOver::send(root.empty() ? folder : root, url);
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done.load(); }, "the sender's answer"));
        sender.join();
        return sent;
    }

    // A connection to the socket as any program of this user can make one.
    int connectRaw() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << strerror(errno);
        return fd;
    }
    // What the listener answers on `fd` until it closes the connection, the main loop turning.
    static std::string answerOn(int fd) {
        std::string text;
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                pollfd p{fd, POLLIN, 0};
                while (::poll(&p, 1, 0) > 0) {
                    char c;
                    if (::recv(fd, &c, 1, 0) != 1) return true;
                    text += c;
                }
                return false;
            },
            "the listener to answer and close"));
        ::close(fd);
        return text;
    }

    std::string folder;
    std::string socketPath;
    std::shared_ptr<Received> received = std::make_shared<Received>();
};

TEST_F(URLHandOverTest, EachURLReachesTheApplicationOnceTheMainLoopHandsItOver) {
    std::string refusal;
    auto listener = URLHandOver::listen(folder, &refusal);
    ASSERT_TRUE(listener) << refusal;
    EXPECT_EQ(listener->path(), socketPath);
    struct stat made {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0600u);

    const std::string longest = "x://" + std::string(URLHandOver::kMaximumURLLength - 4, 'a');
    for (const std::string& url : {std::string("mfpzelvorrizare://authorize?code=c&state=s"), longest}) {
        URLHandOver::Sent sent = send(url);
        EXPECT_EQ(sent.delivery, Delivery::Delivered) << sent.reason;
        EXPECT_EQ(sent.listener, ::getpid());
    }
    EXPECT_EQ(received->urls,
              (std::vector<std::string>{"mfpzelvorrizare://authorize?code=c&state=s", longest}));

    // Never sent: longer than any URL the application takes, or a line break that would cut it.
    for (const std::string& url : {longest + "a", std::string("x://a\nopen x://b")}) {
        URLHandOver::Sent sent = send(url);
        EXPECT_EQ(sent.delivery, Delivery::Refused);
        EXPECT_FALSE(sent.reason.empty());
    }
    EXPECT_EQ(received->urls.size(), 2u);

    // Gone with the listener: the next sender finds nobody and starts the application itself.
    listener.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
    EXPECT_EQ(send("x://after").delivery, Delivery::NoInstance);
    EXPECT_EQ(received->urls.size(), 2u);
}

TEST_F(URLHandOverTest, OtherRequestsOversizedOnesAndSilentSendersChangeNothing) {
    auto listener = URLHandOver::listen(folder);
    ASSERT_TRUE(listener);

    // A sender that says nothing does not hold up the others.
    const int silent = connectRaw();

    const int oversized = connectRaw();
    const std::string flood = "open x://" + std::string(URLHandOver::kMaximumRequestLength, 'a') + "\n";
    ASSERT_EQ(::send(oversized, flood.data(), flood.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(flood.size()));
    EXPECT_EQ(answerOn(oversized), "refused the request is too long\n");

    const int other = connectRaw();
    ASSERT_EQ(::send(other, "GET / HTTP/1.0\n", 15, MSG_NOSIGNAL), 15);
    EXPECT_EQ(answerOn(other), "refused not a request to open a URL\n");

    const int unfinished = connectRaw();
    ASSERT_EQ(::send(unfinished, "open x://cut", 12, MSG_NOSIGNAL), 12);
    ::shutdown(unfinished, SHUT_WR);
    EXPECT_EQ(answerOn(unfinished), "");

    EXPECT_EQ(send("x://whole").delivery, Delivery::Delivered);
    EXPECT_EQ(received->urls, std::vector<std::string>{"x://whole"});
    ::close(silent);
}

// A listener of this user at the socket's place that is not the application: it never takes
// the connection (its queue is full), or takes the request and then says nothing or answers a
// byte at a time without ever ending its line.
class SlowListener {
public:
    enum class Kind { QueueFull, Silent, Dripping };
    SlowListener(const std::string& path, Kind kind) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening =
            ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(_fd, 0) == 0;
        if (!listening) return;
        if (kind == Kind::QueueFull) {
            // Connections nobody takes, until the queue refuses one more at once.
            for (;;) {
                const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ::close(waiting);
                    break;
                }
                _queued.push_back(waiting);
            }
            return;
        }
        _thread = std::thread([this, kind] {
            const int peer = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) return;
            char request[64];
            (void)::recv(peer, request, sizeof request, 0);
            // A byte every 50 ms, until the sender hangs up.
            pollfd hangUp{peer, POLLRDHUP, 0};
            while (!_done && ::poll(&hangUp, 1, 50) == 0) {
                if (kind == Kind::Dripping && ::send(peer, "o", 1, MSG_NOSIGNAL) != 1) break;
            }
            ::close(peer);
        });
    }
    ~SlowListener() {
        _done = true;
        ::shutdown(_fd, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        for (int fd : _queued)
            ::close(fd);
        ::close(_fd);
    }
    SlowListener(const SlowListener&) = delete;
    SlowListener& operator=(const SlowListener&) = delete;
    bool listening = false;

private:
    int _fd = -1;
    std::vector<int> _queued;
    std::atomic<bool> _done{false};
    std::thread _thread;
};

// However slowly the other end takes the request or answers, the sender gives up once its
// limit has passed in all, not per byte, and says so.
TEST_F(URLHandOverTest, ASlowOrSilentListenerHoldsTheSenderNoLongerThanItsLimit) {
    using Kind = SlowListener::Kind;
    for (Kind kind : {Kind::QueueFull, Kind::Silent, Kind::Dripping}) {
        SCOPED_TRACE(static_cast<int>(kind));
        fs::remove(socketPath);
        SlowListener listener(socketPath, kind);
        ASSERT_TRUE(listener.listening);
        const URLHandOver::Sent sent = URLHandOver::send(folder, "x://y", 0.3);
        EXPECT_EQ(sent.delivery, Delivery::Refused);
        EXPECT_EQ(sent.reason, "the running application did not answer within 0.3 seconds");
    }
}

TEST_F(URLHandOverTest, AFileOfAnotherKindInTheSocketsPlaceIsLeftAloneAndNeverConnectedTo) {
    const std::string outside = folder + "/outside";
    fs::create_directory(outside);
    ASSERT_TRUE(core::FileSystem::writeAtomically(outside + "/notes.txt", "the user's notes"));
    LocalSocket planted(outside + "/planted.socket");
    ASSERT_TRUE(planted.bound);
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a regular file",
         [&] { ASSERT_TRUE(core::FileSystem::writeAtomically(socketPath, "the user's notes")); }},
        {"a symbolic link", [&] { fs::create_symlink(outside + "/notes.txt", socketPath); }},
        {"a symbolic link", [&] { fs::create_symlink(outside + "/planted.socket", socketPath); }},
        {"a folder", [&] { fs::create_directory(socketPath); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const auto before = fs::symlink_status(socketPath).type();
        std::string refusal;
        EXPECT_FALSE(URLHandOver::listen(folder, &refusal));
        EXPECT_NE(refusal.find(socketPath), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.what), std::string::npos) << refusal;

        URLHandOver::Sent sent = send("x://y");
        EXPECT_EQ(sent.delivery, Delivery::NoInstance);
        EXPECT_NE(sent.reason.find(c.what), std::string::npos) << sent.reason;
        EXPECT_FALSE(planted.wasConnected());
        EXPECT_EQ(fs::symlink_status(socketPath).type(), before);
        EXPECT_EQ(core::FileSystem::readFile(outside + "/notes.txt"), "the user's notes");
        fs::remove_all(socketPath);
    }

    // The socket of a run that ended is nobody's: the sender starts the application, which
    // puts its own socket in its place.
    { LocalSocket ended(socketPath, false); }
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(socketPath)));
    EXPECT_EQ(send("x://y").delivery, Delivery::NoInstance);
    auto listener = URLHandOver::listen(folder);
    ASSERT_TRUE(listener);
    EXPECT_EQ(send("x://z").delivery, Delivery::Delivered);
    EXPECT_EQ(received->urls, std::vector<std::string>{"x://z"});
}

TEST_F(URLHandOverTest, ADataFolderWithALongPathIsReachedThroughTheFolder) {
    std::string deep = folder;
    while (deep.size() < 200)
        deep += "/a-rather-long-folder-name";
    fs::create_directories(deep);
    auto listener = URLHandOver::listen(deep);
    ASSERT_TRUE(listener);
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(deep + "/" + URLHandOver::kFileName)));
    EXPECT_EQ(send("x://deep", deep).delivery, Delivery::Delivered);
    EXPECT_EQ(received->urls, std::vector<std::string>{"x://deep"});
}

// A process of another user that listens on a socket at `path` until the object goes.
class TheirListener {
public:
    TheirListener(const std::string& path, uid_t user) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(_done, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            ::close(_done[1]);
            if (::setgid(user) != 0 || ::setuid(user) != 0) _exit(99);
            LocalSocket socket(path);
            (void)!::write(ready[1], socket.bound ? "y" : "n", 1);
            char c;
            (void)!::read(_done[0], &c, 1); // until the test lets go
            _exit(0);
        }
        ::close(ready[1]);
        ::close(_done[0]);
        char c = 0;
        listening = _pid > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~TheirListener() {
        if (_done[1] >= 0) ::close(_done[1]);
        if (_pid > 0) ::waitpid(_pid, nullptr, 0);
    }
    TheirListener(const TheirListener&) = delete;
    TheirListener& operator=(const TheirListener&) = delete;
    bool listening = false;

private:
    pid_t _pid = -1;
    int _done[2] = {-1, -1};
};

// As root the test plays another user (nobody) in child processes: it cannot connect to the
// owner-only socket, is not answered where the socket's mode lets it connect, and a sender
// never hands a URL to a socket or a listener of that user. The folders are under /tmp, which
// every user may pass through.
TEST_F(URLHandOverTest, ProcessesOfAnotherUserAreNeitherAnsweredNorAnswering) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    constexpr uid_t kNobody = 65534;
    std::string pattern = "/tmp/rizare-urls-users-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::string shared = pattern;
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removed{shared};
    ::chmod(shared.c_str(), 0755);
    const std::string ours = shared + "/" + URLHandOver::kFileName;
    auto listener = URLHandOver::listen(shared);
    ASSERT_TRUE(listener);

    // The child's outcome: 0 when it saw what the test expects of it.
    auto asNobody = [](const std::function<int()>& act) {
        const pid_t child = ::fork();
        if (child == 0) _exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? act() : 99);
        int status = -1;
        EXPECT_TRUE(testsupport::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; },
                                           "the other user's process"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    };
    auto connectTo = [](const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -errno;
    };
    EXPECT_EQ(asNobody([&] { return connectTo(ours) == -EACCES ? 0 : 1; }), 0);

    // Were the socket's mode loose, the listener still closes on the other user unanswered.
    ASSERT_EQ(::chmod(ours.c_str(), 0666), 0);
    EXPECT_EQ(asNobody([&] {
                  const int fd = connectTo(ours);
                  if (fd < 0) return 1;
                  const char request[] = "open x://from-nobody\n";
                  if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) return 0; // closed already
                  char c;
                  return ::recv(fd, &c, 1, 0) <= 0 ? 0 : 2;
              }),
              0);
    core::RunLoop::main().runPending();
    EXPECT_TRUE(received->urls.empty());
    listener.reset();

    // The other user's socket in a data folder, as that user made it and passed off as this
    // user's: the URL goes to neither.
    const std::string theirs = shared + "/theirs";
    const std::string theirSocket = theirs + "/" + URLHandOver::kFileName;
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0777);
    TheirListener other(theirSocket, kNobody);
    ASSERT_TRUE(other.listening);
    URLHandOver::Sent sent = URLHandOver::send(theirs, "x://for-nobody");
    EXPECT_EQ(sent.delivery, Delivery::NoInstance);
    EXPECT_NE(sent.reason.find("a socket of another user"), std::string::npos) << sent.reason;
    ASSERT_EQ(::chown(theirSocket.c_str(), 0, 0), 0);
    sent = URLHandOver::send(theirs, "x://for-nobody");
    EXPECT_EQ(sent.delivery, Delivery::Refused);
    EXPECT_NE(sent.reason.find("a process of another user"), std::string::npos) << sent.reason;
}

} // namespace
