// A DISPLAY of this machine on which no X server runs: the application says that nothing
// answers there, not that its X driver is missing, and plays the demonstration instead.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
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

} // namespace
