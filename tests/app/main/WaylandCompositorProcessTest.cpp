// The window on a real Wayland compositor (weston): one that offers what SDL's window needs opens
// it; one without a seat (weston's headless backend, which has no input devices), on which SDL's
// own start crashes, is told as a display that cannot be opened, and so is one whose compose file
// the keyboard library would wait on for ever; one that goes away under a workout ends the run as
// an X display that goes away does.
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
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
    // SIGKILL ends it as a crash does, SIGTERM as a session that ends.
    void signal(int signal) const {
        if (_pid > 0) ::kill(_pid, signal);
    }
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

    // A compose file the keyboard library would wait on for ever makes the display one that cannot
    // be opened too.
    const std::string fifo = scratch / "compose-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EnvironmentChanges composeEnvironment = onXEnvironment;
    composeEnvironment.push_back({"XCOMPOSEFILE", fifo});
    Rizare compose(scratch, "compose", {"--data-dir", scratch / "compose-data", "mfpzelvorrizare://open"},
                   Start{.environment = composeEnvironment});

    const std::string noSeat = "the Wayland display \"wayland-headless\" cannot be opened (it offers no "
                               "wl_seat, which the window needs)";
    Outcome told = url.wait();
    EXPECT_TRUE(told.exited && told.status == 1) << told.exited << " " << told.status << "\n" << told.err;
    EXPECT_NE(told.err.find("rizare: no rizare window runs on the data folder " + scratch / "url-data" +
                            " to take the URL, and none can be opened: " + noSeat),
              std::string::npos)
        << told.err;

    const Outcome refused = compose.wait();
    EXPECT_TRUE(refused.exited && refused.status == 1) << refused.exited << " " << refused.status << "\n"
                                                       << refused.err;
    EXPECT_NE(
        refused.err.find("none can be opened: the Wayland display \"wayland-on-x\" cannot be opened (the "
                         "compose file \"" +
                         fifo + "\" cannot be used: it is not a regular file)"),
        std::string::npos)
        << refused.err;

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

// The centre of the login flow's yellow (its buttons and the logo above them) in the window at
// scale 1: where it lies in the compositor's output tells where the compositor put the window.
constexpr XDisplayClient::Point kLoginYellowCentre{159, 208};

// Trains as trainInTheWindow() does, in a window on the compositor whose output is the only window
// of the X server `display`: "Remind Me Later", START TRAINING, and `repetitions` counted. The
// compositor places the window where it likes: it is found by the login flow. `rizare`: the
// process of the run, whose threads a failure tells.
::testing::AssertionResult trainOnTheCompositor(const std::string& display, long rizare,
                                                const std::string& log, const std::function<bool()>& ended,
                                                size_t repetitions = 3) {
    XDisplayClient x(display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << display;
    const auto top = [](XDisplayClient& x) -> XDisplayClient::WindowId {
        const std::vector<XDisplayClient::WindowId> shown = x.shownFromBottomToTop();
        return shown.empty() ? 0 : shown.back();
    };
    const WindowToPress window{display, top, rizare};
    XDisplayClient::WindowId compositor = 0;
    const auto colour = [&](uint32_t rgb) {
        compositor = top(x);
        return compositor != 0 ? x.pixelsOfColour(compositor, rgb) : 0;
    };
    const auto loginFlow = [&] {
        return colour(kLoginButtonsColour) > 25000 && colour(kWorkoutHomeColour) == 0;
    };
    const auto workoutTab = [&] {
        return colour(kWorkoutHomeColour) > 21000 && colour(kLoginButtonsColour) > 19000;
    };
    XDisplayClient::Point origin;
    const auto inTheWindow = [&](int px, int py) { return at(origin.x + px, origin.y + py); };
    const auto said = [&] { return "\nrizare's messages:\n" + core::FileSystem::readFile(log).value_or(""); };
    if (auto on = waitOnTheWindow(window, "the login flow", [&] { return loginFlow() || ended(); }); !on)
        return on << said();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << said();
    const std::optional<XDisplayClient::Point> yellow = x.centreOfColour(compositor, kLoginButtonsColour);
    if (!yellow) return ::testing::AssertionFailure() << "the login flow went";
    origin = {yellow->x - kLoginYellowCentre.x, yellow->y - kLoginYellowCentre.y};
    if (auto took = pressAsAPerson(
            window, {"Remind Me Later", inTheWindow(160, 422), [&] { return workoutTab() || ended(); }});
        !took)
        return took << said();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << said();
    // START TRAINING shows the workout, its count-down first.
    if (auto took = pressAsAPerson(window, {"START TRAINING", inTheWindow(82, 385),
                                            [&] { return colour(kWorkoutColour) > 60000 || ended(); }});
        !took)
        return took << said();
    if (auto counted = waitOnTheWindow(window, "the repetitions",
                                       [&] { return repetitionsCounted(log) >= repetitions || ended(); });
        !counted)
        return counted << said();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << said();
    return ::testing::AssertionSuccess();
}

// The compositor goes away under a workout in its window, killed (as a crash kills it) or ended
// (as a session that ends): as an X display that goes away, the workout in progress is kept as
// when the window closes, the socket for URLs goes, and the run ends with status 1 after
// rizare's line naming the Wayland display. Each case on a compositor of its own, side by side.
TEST(WaylandCompositorProcess, ACompositorThatGoesAwayUnderAWorkoutKeepsIt) {
    if (!fs::exists(kWeston)) GTEST_SKIP() << "weston is not installed (deps/host.txt)";
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    struct Run {
        std::string name;
        int signal;
        VirtualDisplay x;
        std::unique_ptr<Weston> weston;
        std::string data;
        std::unique_ptr<Rizare> rizare;
        ::testing::AssertionResult trained = ::testing::AssertionFailure();
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const auto& [name, signal] :
         std::vector<std::pair<std::string, int>>{{"killed", SIGKILL}, {"ended", SIGTERM}}) {
        auto run = std::make_unique<Run>();
        run->name = name;
        run->signal = signal;
        ASSERT_FALSE(run->x.name().empty()) << run->x.why();
        const std::string socket = "wayland-" + name;
        run->weston = std::make_unique<Weston>(
            scratch, socket, std::vector<std::string>{"--backend=x11-backend.so", "--use-pixman"},
            EnvironmentChanges{{"DISPLAY", run->x.name()}});
        ASSERT_TRUE(run->weston->up()) << run->weston->why();
        run->data = trained.copy(name);
        run->rizare = std::make_unique<Rizare>(
            scratch, name,
            std::vector<std::string>{"--scale=1", "--trace=" + trained.trace(), "--data-dir", run->data},
            Start{.environment = {{"XDG_RUNTIME_DIR", scratch.path()},
                                  {"WAYLAND_DISPLAY", socket},
                                  {"RIZARE_AUDIO", "recording"}}});
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> pressing;
    for (auto& run : runs)
        pressing.emplace_back([&scratch, &run = *run] {
            run.trained = trainOnTheCompositor(run.x.name(), run.rizare->pid(), scratch / (run.name + ".err"),
                                               [&] { return run.rizare->ended(); });
            if (run.trained) run.weston->signal(run.signal);
        });
    for (std::thread& t : pressing)
        t.join();
    for (auto& run : runs) {
        SCOPED_TRACE(run->name);
        ASSERT_TRUE(run->trained);
        EXPECT_TRUE(run->rizare->endsAsItWorks(30))
            << "it still waits in \"" << run->rizare->waitingIn() << "\"";
        const Outcome o = run->rizare->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.err;
        EXPECT_NE(o.err.find(
                      "rizare: the Wayland display \"wayland-" + run->name +
                      "\" went away; the run ends as when its window closes (a workout in progress is kept)"),
                  std::string::npos)
            << o.err;
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run->data, o, 1));
        EXPECT_FALSE(fs::exists(run->data + "/rizare.socket"));
    }
}

} // namespace
