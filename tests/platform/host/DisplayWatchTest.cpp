// The opening of a display is bounded by the time the process waits on it: the process's own
// work meanwhile does not count, and past the bound (or past its cap, whatever the process
// does) the connections to the server are cut, so that a library waiting on one wakes. A server
// that sends without end is cut as one that says nothing; a service the opening waits on
// besides the server (a bus, an input method) has a bound of its own, past which it alone is
// cut.
#include "host/DisplayWatch.h"
#include "support/DisplayListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using host::DisplayWatch;
using testsupport::DisplayListener;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection to a server that never answers (or, with `flooding`, sends without end once
// the connection has said something), as the display's library holds it.
class HeldConnection {
public:
    explicit HeldConnection(bool flooding = false) {
        const int number = _server.bindX11OverTCP();
        if (number < 0) return;
        if (flooding) _server.floodEach("", std::string(32, '\x0b'));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(6000 + number));
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t length = sizeof _peer;
        if (::getpeername(_fd, reinterpret_cast<sockaddr*>(&_peer), &length) == 0) _length = length;
        if (flooding) (void)::send(_fd, "l", 1, MSG_NOSIGNAL);
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    ~HeldConnection() {
        if (_fd >= 0) ::close(_fd);
    }
    bool made() const { return _length > 0; }
    // "127.0.0.1:6300", as the watch names the server.
    std::string address() const {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&_peer);
        return "127.0.0.1:" + std::to_string(ntohs(a->sin_port));
    }
    void openingBegins(Clock::duration bound) const {
        DisplayWatch::openingBegins("the X display \"test\"", &_peer, _length, Clock::now(), bound, true);
    }
    // Waits on the server as the display's library does, up to `longest`: whether the connection
    // was cut meanwhile.
    bool cutWithin(std::chrono::milliseconds longest) const {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(longest.count())) != 1) return false;
        char byte;
        return ::recv(_fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    DisplayListener _server;
    int _fd = -1;
    sockaddr_storage _peer{};
    socklen_t _length = 0;
};

// Runs on this thread for `time` without waiting on anything.
void work(Clock::duration time) {
    const auto end = Clock::now() + time;
    volatile unsigned long turns = 0;
    while (Clock::now() < end)
        turns = turns + 1;
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The watch is the process's: each test leaves it with an opening done, as a window that showed
// leaves it for the tests after.
class DisplayWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayWatch::whenServiceCut([this](const std::string& what) {
            std::lock_guard lock(_mutex);
            _told.push_back(what);
        });
    }
    void TearDown() override {
        DisplayWatch::openingBegins("", nullptr, 0, Clock::now(), std::chrono::hours(1), false);
        DisplayWatch::openingDone();
        DisplayWatch::whenServiceCut({});
        DisplayWatch::setMemoryBudget(DisplayWatch::kOpeningMemoryBudget);
    }
    // What the watch told of services it cut.
    std::vector<std::string> told() {
        std::lock_guard lock(_mutex);
        return _told;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _told;
};

TEST_F(DisplayWatchTest, OnlyTheTimeTheProcessWaitsCountsTowardsTheBound) {
    HeldConnection connection;
    ASSERT_TRUE(connection.made());
    connection.openingBegins(300ms);
    // Three times the bound of the process's own work (a graphics driver loading).
    work(900ms);
    EXPECT_FALSE(DisplayWatch::openingTimedOut());
    // Then it waits on the server, which says nothing: cut once the waits add up to the bound.
    const auto waits = Clock::now();
    EXPECT_TRUE(connection.cutWithin(5000ms));
    EXPECT_GE(secondsSince(waits), 0.2);
    EXPECT_TRUE(DisplayWatch::openingTimedOut());
    EXPECT_TRUE(DisplayWatch::wasCut());
    // A window that shows after that came too late.
    EXPECT_FALSE(DisplayWatch::openingDone());
}

TEST_F(DisplayWatchTest, AnOpeningEndsAtItsCapWhateverTheProcessDoes) {
    HeldConnection connection;
    ASSERT_TRUE(connection.made());
    const auto begun = Clock::now();
    connection.openingBegins(100ms);
    while (!DisplayWatch::openingTimedOut() && secondsSince(begun) < 5)
        work(10ms);
    EXPECT_TRUE(DisplayWatch::openingTimedOut());
    EXPECT_GE(secondsSince(begun), 0.1 * DisplayWatch::kOpeningCapFactor);
    EXPECT_TRUE(connection.cutWithin(1000ms));
}

TEST_F(DisplayWatchTest, AnOpeningDoneInTimeKeepsItsConnections) {
    HeldConnection connection;
    ASSERT_TRUE(connection.made());
    connection.openingBegins(100ms);
    EXPECT_TRUE(DisplayWatch::openingDone());
    // Well past the bound and its cap, the server may take as long as it takes.
    EXPECT_FALSE(connection.cutWithin(800ms));
    EXPECT_FALSE(DisplayWatch::openingTimedOut());
    EXPECT_FALSE(DisplayWatch::wasCut());
}

// The process is busy with what the server sends (the X library queues every event): that is
// no work of its own, and the opening ends at its bound, as one whose server sent too much.
TEST_F(DisplayWatchTest, AServerThatSendsWithoutEndIsCutAtTheBound) {
    HeldConnection connection(true);
    ASSERT_TRUE(connection.made());
    const auto begun = Clock::now();
    connection.openingBegins(300ms);
    // Busy without reading, while the server's bytes pile up unread.
    while (!DisplayWatch::openingTimedOut() && secondsSince(begun) < 5)
        work(10ms);
    EXPECT_TRUE(DisplayWatch::openingTimedOut());
    EXPECT_LT(secondsSince(begun), 0.3 * DisplayWatch::kOpeningCapFactor);
    EXPECT_TRUE(DisplayWatch::openingSentTooMuch());
    EXPECT_TRUE(DisplayWatch::wasCut());
}

// However short the time, an opening past its budget of memory ends at once.
TEST_F(DisplayWatchTest, AnOpeningThatGrowsPastItsMemoryBudgetEnds) {
    HeldConnection connection;
    ASSERT_TRUE(connection.made());
    DisplayWatch::setMemoryBudget(size_t{32} << 20);
    connection.openingBegins(std::chrono::hours(1));
    // What a library would queue of what the server sent, each page touched.
    const size_t size = size_t{64} << 20;
    auto queued = std::make_unique<char[]>(size);
    for (size_t at = 0; at < size; at += 4096)
        queued[at] = 1;
    // Kept: the memory is never read, and clang would leave out the allocation and its writes.
    asm volatile("" : : "r"(queued.get()) : "memory");
    EXPECT_TRUE(connection.cutWithin(5000ms));
    EXPECT_TRUE(DisplayWatch::openingTimedOut());
    EXPECT_TRUE(DisplayWatch::openingSentTooMuch());
}

// An input method's bus that says nothing is waited on within its own bound: it alone is cut,
// the opening goes on and shows in time.
TEST_F(DisplayWatchTest, AServiceThatSaysNothingAloneIsCutAtItsBound) {
    HeldConnection display;
    ASSERT_TRUE(display.made());
    display.openingBegins(300ms);
    const auto waits = Clock::now();
    HeldConnection inputMethod;
    ASSERT_TRUE(inputMethod.made());
    EXPECT_TRUE(inputMethod.cutWithin(5000ms));
    EXPECT_GE(secondsSince(waits), 0.2);
    EXPECT_EQ(told(), std::vector<std::string>{"the input method's bus at " + inputMethod.address() +
                                               " did not answer within 0.3 seconds"});
    EXPECT_FALSE(DisplayWatch::openingTimedOut());
    EXPECT_FALSE(display.cutWithin(0ms));
    EXPECT_TRUE(DisplayWatch::openingDone());
}

// SDL starts the session bus and, once that one answered, the system bus: whichever says
// nothing is cut at the bound and named.
TEST_F(DisplayWatchTest, TheBusesStartWithinTheirBound) {
    HeldConnection session;
    bool cut = false;
    DisplayWatch::startBuses([&] { cut = session.cutWithin(5000ms); }, 300ms);
    ASSERT_TRUE(session.made());
    EXPECT_TRUE(cut);

    std::unique_ptr<HeldConnection> answered, system;
    cut = false;
    DisplayWatch::startBuses(
        [&] {
            // This one answered at once: nothing waited on it.
            answered = std::make_unique<HeldConnection>();
            system = std::make_unique<HeldConnection>();
            cut = system->cutWithin(5000ms);
        },
        300ms);
    ASSERT_TRUE(system->made());
    EXPECT_TRUE(cut);
    EXPECT_FALSE(answered->cutWithin(0ms));
    EXPECT_EQ(told(), (std::vector<std::string>{
                          "the session bus at " + session.address() + " did not answer within 0.3 seconds",
                          "the system bus at " + system->address() + " did not answer within 0.3 seconds"}));
}

// Where no session bus is named, the bus library starts a launcher and waits on a pipe from it
// for the bus's address: one that never says it is ended at the bound, which closes the pipe.
TEST_F(DisplayWatchTest, ALauncherOfTheSessionBusThatSaysNothingIsEndedAtTheBound) {
    bool ended = false;
    DisplayWatch::startBuses(
        [&] {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) return;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
            char sleep[] = "sleep", seconds[] = "60";
            char* argv[] = {sleep, seconds, nullptr};
            pid_t launcher = -1;
            const bool started = posix_spawnp(&launcher, "sleep", &actions, nullptr, argv, environ) == 0;
            posix_spawn_file_actions_destroy(&actions);
            ::close(ends[1]);
            char address[64];
            // Nothing comes until the launcher's end.
            ended = started && ::read(ends[0], address, sizeof address) == 0;
            ::close(ends[0]);
            int status = 0;
            if (started) ::waitpid(launcher, &status, 0);
            ended = ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        },
        300ms);
    EXPECT_TRUE(ended);
    EXPECT_EQ(told(),
              std::vector<std::string>{"the session bus's launcher did not answer within 0.3 seconds"});
}

} // namespace
