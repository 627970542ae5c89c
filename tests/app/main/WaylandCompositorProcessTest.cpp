// The window on a real Wayland compositor (weston): one that offers what SDL's window needs opens
// it; one without a seat (weston's headless backend, which has no input devices), on which SDL's
// own start crashes, is told as a display that cannot be opened, and so is one whose compose file
// the keyboard library would wait on for ever; one that goes away under a workout ends the run as
// an X display that goes away does.
//
// weston shows its desktop without a panel, on a background of one colour: nothing but the window
// can take a press (the panel's launcher opens a terminal), and the window is found on the
// compositor's output as what is not the background.
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The background of weston's desktop.
constexpr uint32_t kDesktopColour = 0x204060;

// weston's desktop with nothing on it but its background: no panel (a press that missed the
// window would open a terminal from its launcher), no fade from black at the start (it waits for
// the desktop's own client), no screen lock and no input method of its own.
constexpr const char* kWestonConfiguration = R"([shell]
panel-position=none
background-color=0xff204060
background-image=
startup-animation=none
close-animation=none
locking=false

[input-method]
path=
)";

// What the compositor's output shows: its only window on its X server (none while there is none).
XDisplayClient::Picture outputOf(XDisplayClient& x) {
    const std::vector<XDisplayClient::WindowId> shown = x.shownFromBottomToTop();
    return shown.empty() ? XDisplayClient::Picture{} : x.picture(shown.back());
}

size_t pixelsOf(const XDisplayClient::Picture& picture, uint32_t rgb) {
    return static_cast<size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), rgb));
}

// A weston of the test's own, its socket in the folder that stands for XDG_RUNTIME_DIR. On an X
// server (`xDisplay`), it is up once its output shows the desktop (the pointer aside): the
// desktop's client has started, and a window comes on a desktop that stays as it is; without one,
// once its socket takes connections.
class Weston {
public:
    Weston(const Scratch& scratch, const std::string& socket, std::vector<std::string> backend,
           const std::optional<std::string>& xDisplay)
        : _socket(scratch / socket) {
        const std::string configuration = scratch / (socket + ".ini");
        if (!core::FileSystem::writeAtomically(configuration, kWestonConfiguration)) {
            _why = "no configuration written at " + configuration;
            return;
        }
        std::vector<std::string> args = {kWeston,         "--config=" + configuration,
                                         "--idle-time=0", "--socket=" + socket,
                                         "--width=800",   "--height=600"};
        args.insert(args.end(), backend.begin(), backend.end());
        std::vector<char*> argv = nullEnded(args);
        EnvironmentChanges changes = {{"XDG_RUNTIME_DIR", scratch.path()}, {"WAYLAND_DISPLAY", std::nullopt}};
        if (xDisplay) changes.push_back({"DISPLAY", *xDisplay});
        std::vector<std::string> envText = environmentWith(changes);
        std::vector<char*> envp = nullEnded(envText);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = scratch / (socket + ".log");
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, kWeston, &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        std::optional<XDisplayClient> x;
        if (xDisplay) x.emplace(*xDisplay);
        const auto started = [&] {
            if (!fs::exists(_socket)) return false;
            if (!x) return true;
            const XDisplayClient::Picture output = outputOf(*x);
            return !output.pixels.empty() && pixelsOf(output, kDesktopColour) + 2000 >= output.pixels.size();
        };
        ::testing::AssertionResult waited = ::testing::AssertionFailure() << "weston did not start";
        if (_pid > 0 && (!x || x->connected()))
            waited = waitOnTheProgram(_pid, xDisplay ? "weston's desktop" : "weston's socket",
                                      [&] { return ended() || started(); });
        _up = waited && !ended();
        _why = core::FileSystem::readFile(log).value_or("") + (waited ? "" : waited.message());
    }
    ~Weston() {
        if (ended()) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool up() const { return _up; }
    long pid() const { return _pid; }
    // SIGKILL ends it as a crash does, SIGTERM as a session that ends.
    void signal(int signal) const {
        if (_pid > 0 && !_reaped) ::kill(_pid, signal);
    }
    // Whether it has ended (reaped then); it does not wait.
    bool ended() {
        if (_pid <= 0) return true;
        if (!_reaped && ::waitpid(_pid, nullptr, WNOHANG) == _pid) _reaped = true;
        return _reaped;
    }
    // What it said while it started, and what its start waited for in vain.
    const std::string& why() const { return _why; }

private:
    std::string _socket;
    pid_t _pid = -1;
    bool _reaped = false;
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
    Weston onX(scratch, "wayland-on-x", {"--backend=x11-backend.so", "--use-pixman"}, x.name());
    Weston headless(scratch, "wayland-headless", {"--backend=headless-backend.so"}, std::nullopt);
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

    EXPECT_TRUE(waitOnTheProgram(window.pid(), "the window on the compositor", [&] {
        return window.ended() || core::FileSystem::readFile(scratch / "window.out")
                                         .value_or("")
                                         .find("rizare: the motion sensors lie still") != std::string::npos;
    })) << core::FileSystem::readFile(scratch / "window.err").value_or("");
    if (!window.ended()) window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << o.exited << " " << o.status << "\n" << o.out << o.err;
    EXPECT_EQ(o.err.find("cannot be opened"), std::string::npos) << o.err;
}

// The window's size on the compositor's output at scale 1, upright as the screens pressed are.
constexpr XDisplayClient::Point kWindowSize{320, 480};

// The window's part of the compositor's output: the columns and rows that are mostly not the
// desktop's background (the pointer, drawn into the output too, is far smaller), each in one
// block; none while nothing is shown on the desktop, or more than one thing.
std::optional<XDisplayClient::Area> windowOn(const XDisplayClient::Picture& output) {
    constexpr size_t kMostly = 100;
    if (output.pixels.empty()) return std::nullopt;
    std::vector<size_t> columns(static_cast<size_t>(output.width)), rows(static_cast<size_t>(output.height));
    for (size_t i = 0; i < output.pixels.size(); ++i)
        if (output.pixels[i] != kDesktopColour) {
            ++columns[i % columns.size()];
            ++rows[i / columns.size()];
        }
    const auto block = [](const std::vector<size_t>& counts) -> std::optional<std::pair<int, int>> {
        int first = -1, last = -1, many = 0;
        for (int i = 0; i < static_cast<int>(counts.size()); ++i)
            if (counts[static_cast<size_t>(i)] >= kMostly) {
                if (first < 0) first = i;
                last = i;
                ++many;
            }
        if (first < 0 || last - first + 1 != many) return std::nullopt;
        return std::pair{first, many};
    };
    const auto across = block(columns), down = block(rows);
    if (!across || !down) return std::nullopt;
    return XDisplayClient::Area{across->first, down->first, across->second, down->second};
}

// Trains as trainInTheWindow() does, in a window on the compositor whose output is the only window
// of the X server `display`: "Remind Me Later", START TRAINING, and `repetitions` counted. The
// compositor places the window where it likes: each press is placed by where the window shows in
// the output at that moment, whole and upright, with the screen the press is for; the pointer
// rests on the desktop beside it between presses. `rizare`: the process of the run, whose threads
// a failure tells.
::testing::AssertionResult trainOnTheCompositor(const std::string& display, long rizare,
                                                const std::string& log, const std::function<bool()>& ended,
                                                size_t repetitions = 3) {
    using Picture = XDisplayClient::Picture;
    XDisplayClient x(display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << display;
    const auto top = [](XDisplayClient& x) -> XDisplayClient::WindowId {
        const std::vector<XDisplayClient::WindowId> shown = x.shownFromBottomToTop();
        return shown.empty() ? 0 : shown.back();
    };
    WindowToPress window{display, top, rizare};
    const auto loginFlow = [](const Picture& p) {
        return pixelsOf(p, kLoginButtonsColour) > 25000 && pixelsOf(p, kWorkoutHomeColour) == 0;
    };
    const auto workoutTab = [](const Picture& p) {
        return pixelsOf(p, kWorkoutHomeColour) > 21000 && pixelsOf(p, kLoginButtonsColour) > 19000;
    };
    const auto workout = [](const Picture& p) { return pixelsOf(p, kWorkoutColour) > 60000; };
    const auto shows = [&](const std::function<bool(const Picture&)>& screen) { return screen(outputOf(x)); };
    // A place of the window, in the compositor's output as it is when the press is made.
    const auto inTheWindow = [](int px, int py, std::function<bool(const Picture&)> screen) {
        return [=](XDisplayClient& client,
                   XDisplayClient::WindowId output) -> std::optional<XDisplayClient::Point> {
            const Picture now = client.picture(output);
            const std::optional<XDisplayClient::Area> placed = windowOn(now);
            if (!placed || placed->width != kWindowSize.x || placed->height != kWindowSize.y || !screen(now))
                return std::nullopt;
            return XDisplayClient::Point{placed->x + px, placed->y + py};
        };
    };
    const auto said = [&] { return "\nrizare's messages:\n" + core::FileSystem::readFile(log).value_or(""); };
    std::optional<XDisplayClient::Area> placed;
    XDisplayClient::Point outputSize;
    const auto loginFlowPlaced = [&] {
        const Picture output = outputOf(x);
        placed = windowOn(output);
        outputSize = {output.width, output.height};
        return placed && placed->width == kWindowSize.x && placed->height == kWindowSize.y &&
               loginFlow(output);
    };
    if (auto on = waitOnTheWindow(window, "the login flow", [&] { return loginFlowPlaced() || ended(); });
        !on)
        return on << said();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << said();
    // The pointer rests in the middle of the wider side of the desktop beside the window (240
    // pixels wide at least), far from the window's edge.
    const int left = placed->x, right = outputSize.x - placed->x - placed->width;
    window.restPointerAt =
        XDisplayClient::Point{left >= right ? left / 2 : outputSize.x - right / 2, outputSize.y / 2};
    if (auto took = pressAsAPerson(window, {"Remind Me Later", inTheWindow(160, 422, loginFlow),
                                            [&] { return shows(workoutTab) || ended(); }});
        !took)
        return took << said();
    if (ended()) return ::testing::AssertionFailure() << "the run ended: " << said();
    // START TRAINING shows the workout, its count-down first.
    if (auto took = pressAsAPerson(window, {"START TRAINING", inTheWindow(82, 385, workoutTab),
                                            [&] { return shows(workout) || ended(); }});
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
            run->x.name());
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
        // The compositor's end (a session that ends takes a moment), then the run's, each waited
        // for as long as it is at work.
        EXPECT_TRUE(
            waitOnTheProgram(run->weston->pid(), "weston's end", [&] { return run->weston->ended(); }));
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
