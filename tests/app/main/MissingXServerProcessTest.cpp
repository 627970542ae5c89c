// A DISPLAY on which no X server runs: the application says that nothing answers there (or what
// the network said of a display on a host), not that its X driver is missing, and plays the
// demonstration instead.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace rizaretest;

// Something takes connections on the Unix socket (in the abstract namespace, or as a file).
bool answers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int result =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size()));
    ::close(fd);
    return result == 0;
}

// A display number with no X server on this machine: no socket, no lock.
int unusedDisplay() {
    for (int number = 170; number < 1000; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(socket) && !fs::exists("/tmp/.X" + std::to_string(number) + "-lock") &&
            !answers(socket, true))
            return number;
    }
    return -1;
}

TEST(MissingXServerProcess, aDisplayWithoutAnXServerIsToldAsSuch) {
    Scratch scratch;
    const int number = unusedDisplay();
    ASSERT_GE(number, 0);
    const std::string display = ":" + std::to_string(number);
    Rizare rizare(scratch, "x11", {"--scale=1", "--output", scratch / "demo"},
                  {.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}}});
    Outcome o = rizare.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_NE(o.err.find("rizare: the X display \"" + display +
                         "\" cannot be opened (no X server answers on that display); playing the headless "
                         "demonstration instead"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("not available"), std::string::npos) << o.err;
}

// A TCP port of this machine on which nothing listens: one the system handed out, let go.
int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : -1;
}

// An X display on a host that its name gives, which cannot be reached: what the network said is
// told, not SDL's "x11 not available". Here a URL that no window can take ends the run with the
// reason at once.
TEST(MissingXServerProcess, AnXDisplayOnAHostThatCannotBeReachedIsToldWhy) {
    Scratch scratch;
    const int port = unusedPort();
    ASSERT_GT(port, 6000);
    struct Case {
        std::string display;
        std::string reason;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(port - 6000),
         "the connection to port " + std::to_string(port) + " of \"127.0.0.1\" was refused)"},
        // Also when the resolver cannot be asked, or does not answer in time.
        {"nosuchhost.invalid:0", "the host \"nosuchhost.invalid\" was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        Outcome o = run(scratch, "tcp", {"x://a"},
                        {.environment = {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}}});
        EXPECT_TRUE(o.exited && o.status == 1) << o.exited << " " << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find("and none can be opened: the X display \"" + c.display +
                             "\" cannot be opened (" + c.reason),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("not available"), std::string::npos) << o.err;
    }
}

} // namespace
