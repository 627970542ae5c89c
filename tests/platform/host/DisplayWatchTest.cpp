// The opening of a display is bounded by the time the process waits on it: the process's own
// work meanwhile does not count, and past the bound (or past its cap, whatever the process
// does) the connections to the server are cut, so that a library waiting on one wakes.
#include "host/DisplayWatch.h"
#include "support/DisplayListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using host::DisplayWatch;
using testsupport::DisplayListener;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection to a server that never answers, as the display's library holds it.
class HeldConnection {
public:
    HeldConnection() {
        const int number = _server.bindX11OverTCP();
        if (number < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(6000 + number));
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t length = sizeof _peer;
        if (::getpeername(_fd, reinterpret_cast<sockaddr*>(&_peer), &length) == 0) _length = length;
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    ~HeldConnection() {
        if (_fd >= 0) ::close(_fd);
    }
    bool made() const { return _length > 0; }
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
    void TearDown() override {
        DisplayWatch::openingBegins("", nullptr, 0, Clock::now(), std::chrono::hours(1), false);
        DisplayWatch::openingDone();
    }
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

} // namespace
