// The window on a real Wayland compositor (weston): one that offers what SDL's window needs opens
// it; one without a seat (weston's headless backend, which has no input devices), on which SDL's
// own start crashes, is told as a display that cannot be opened.
#include "RizareProcess.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace rizaretest;

constexpr const char* kWeston = "/usr/bin/weston";

// A weston of the test's own, its socket in the folder that stands for XDG_RUNTIME_DIR.
class Weston {
public:
    Weston(const Scratch& scratch, const std::string& socket, std::vector<std::string> backend,
           const EnvironmentChanges& environment)
        : _socket(scratch / socket) {
        std::vector<std::string> args = {kWeston,       "--no-config", "--idle-time=0", "--socket=" + socket,
                                         "--width=800", "--height=600"};
        args.insert(args.end(), backend.begin(), backend.end());
        std::vector<char*> argv = nullEnded(args);
        EnvironmentChanges changes = {{"XDG_RUNTIME_DIR", scratch.path()}, {"WAYLAND_DISPLAY", std::nullopt}};
        changes.insert(changes.end(), environment.begin(), environment.end());
        std::vector<std::string> envText = environmentWith(changes);
        std::vector<char*> envp = nullEnded(envText);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = scratch / (socket + ".log");
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, kWeston, &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        _up = _pid > 0 &&
              testsupport::waitWithoutTurning([&] { return fs::exists(_socket); }, "weston's socket");
        _why = core::FileSystem::readFile(log).value_or("");
    }
    ~Weston() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool up() const { return _up; }
    // What it said while it started.
    const std::string& why() const { return _why; }

private:
    std::string _socket;
    pid_t _pid = -1;
    bool _up = false;
    std::string _why;
};

TEST(WaylandCompositorProcess, TheWindowOpensOnACompositorAndOneWithoutASeatIsTold) {
    if (!fs::exists(kWeston)) GTEST_SKIP() << "weston is not installed (deps/host.txt)";
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay x;
    ASSERT_FALSE(x.name().empty()) << x.why();
    Scratch scratch;
    // On the X server, with its keyboard and pointer as the seat.
    Weston onX(scratch, "wayland-on-x", {"--backend=x11-backend.so", "--use-pixman"},
               {{"DISPLAY", x.name()}});
    Weston headless(scratch, "wayland-headless", {"--backend=headless-backend.so"}, {});
    ASSERT_TRUE(onX.up()) << onX.why();
    ASSERT_TRUE(headless.up()) << headless.why();
    const EnvironmentChanges wayland = {{"XDG_RUNTIME_DIR", scratch.path()}, {"RIZARE_AUDIO", "recording"}};

    EnvironmentChanges onXEnvironment = wayland;
    onXEnvironment.push_back({"WAYLAND_DISPLAY", "wayland-on-x"});
    Rizare window(scratch, "window", {"--data-dir", scratch / "window-data"},
                  Start{.environment = onXEnvironment});
    EnvironmentChanges headlessEnvironment = wayland;
    headlessEnvironment.push_back({"WAYLAND_DISPLAY", "wayland-headless"});
    Rizare url(scratch, "url", {"--data-dir", scratch / "url-data", "mfpzelvorrizare://open"},
               Start{.environment = headlessEnvironment});

    const std::string noSeat = "the Wayland display \"wayland-headless\" cannot be opened (it offers no "
                               "wl_seat, which the window needs)";
    Outcome told = url.wait();
    EXPECT_TRUE(told.exited && told.status == 1) << told.exited << " " << told.status << "\n" << told.err;
    EXPECT_NE(told.err.find("rizare: no rizare window runs on the data folder " + scratch / "url-data" +
                            " to take the URL, and none can be opened: " + noSeat),
              std::string::npos)
        << told.err;

    EXPECT_TRUE(testsupport::waitWithoutTurning(
        [&] {
            return core::FileSystem::readFile(scratch / "window.out")
                       .value_or("")
                       .find("rizare: the motion sensors lie still") != std::string::npos;
        },
        "the window on the compositor"))
        << core::FileSystem::readFile(scratch / "window.err").value_or("");
    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << o.exited << " " << o.status << "\n" << o.out << o.err;
    EXPECT_EQ(o.err.find("cannot be opened"), std::string::npos) << o.err;
}

} // namespace
