#include "WindowPress.h"

#include "core/FileSystem.h"
#include "core/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <png.h>

extern char** environ;

namespace rizaretest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often the window is looked at.
constexpr auto kLookEvery = std::chrono::milliseconds(50);
// How long the window stands still before a person presses: longer than a frame on a loaded
// machine takes.
constexpr double kStill = 0.5;
// How long nothing at all changes after a press before a person presses again: far beyond a
// burst of touches (0.55 s), and beyond the frame that a press's first change waits for.
constexpr double kPressAgainAfter = 2.0;

// At most this share of the time a press waits may the program's main thread have been running
// for the press to count as gone nowhere: a thread that builds the screen a press asked for runs
// for most of the time it is given, even on a loaded machine, where drawing it may take longer than
// the wait; one that waits for events wakes a hundred times a second for a moment.
constexpr double kIdleShare = 0.05;

double secondsSince(Clock::time_point then) {
    return std::chrono::duration<double>(Clock::now() - then).count();
}

// Runs the program with the arguments (DISPLAY set to `display` when given), its output
// (standard output and error together) read through a pipe of its own; -1 when it could not
// run or ended by a signal.
int runReading(const std::vector<std::string>& args, const std::string& display, std::string* said) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (display.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<std::string> argText = args;
    std::vector<char*> argv, envp;
    for (auto& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(ends[0]);
    int status = -1;
    if (started) ::waitpid(pid, &status, 0);
    if (said) *said = started ? output : "could not start " + args.front();
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XDisplayClient::WindowId found(const WindowToPress& window, XDisplayClient& x) {
    if (window.find) return window.find(x);
    return x.windowTitled("Rizare");
}

// Where the pictures of failures go: RIZARE_TEST_PICTURES, or "window-pictures" in the folder the
// test runs in (the test's build folder under CTest), kept after the test.
fs::path picturesFolder() {
    const char* chosen = std::getenv("RIZARE_TEST_PICTURES");
    return chosen && *chosen ? fs::path(chosen) : fs::current_path() / "window-pictures";
}

// The picture as a PNG file; its path, or why there is none.
std::string writePicture(const XDisplayClient::Picture& picture, const std::string& what) {
    if (picture.pixels.empty()) return "(no picture: the window is not shown)";
    static std::atomic<int> written{0};
    std::string name;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name() + "-";
    name += what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    name += "-" + std::to_string(::getpid()) + "-" + std::to_string(++written) + ".png";
    const fs::path folder = picturesFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string path = (folder / name).string();
    std::vector<unsigned char> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (uint32_t pixel : picture.pixels) {
        rgb.push_back(static_cast<unsigned char>(pixel >> 16));
        rgb.push_back(static_cast<unsigned char>(pixel >> 8));
        rgb.push_back(static_cast<unsigned char>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        return "(no picture: " + path + " could not be written: " + image.message + ")";
    return path;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

double mainThreadBusySeconds(long pid) {
    return pid > 0 ? testsupport::threadAtWorkSeconds(pid, pid) : 0;
}

int xdotool(const std::string& display, const std::vector<std::string>& args, std::string* said) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return runReading(command, display, said);
}

std::string threadsOf(long pid) {
    std::ostringstream out;
    const fs::path process = "/proc/" + std::to_string(pid);
    std::error_code ec;
    if (pid <= 0 || !fs::exists(process / "task", ec))
        return "no process " + std::to_string(pid) + " to look at\n";
    std::vector<fs::path> tasks;
    for (const auto& task : fs::directory_iterator(process / "task", ec))
        tasks.push_back(task.path());
    std::sort(tasks.begin(), tasks.end(), [](const fs::path& a, const fs::path& b) {
        return std::atol(a.filename().c_str()) < std::atol(b.filename().c_str());
    });
    out << "the threads of process " << pid << " (name, state, where it waits in the kernel, system call):\n";
    for (const fs::path& task : tasks) {
        const std::string read = [&](const char* file) {
            return firstLine(core::FileSystem::readFile((task / file).string()).value_or("?"));
        }("stat");
        const size_t name = read.rfind(')');
        const std::string state =
            name != std::string::npos && name + 2 < read.size() ? read.substr(name + 2, 1) : "?";
        out << "  " << task.filename().string() << " "
            << firstLine(core::FileSystem::readFile((task / "comm").string()).value_or("?")) << ": " << state
            << ", " << firstLine(core::FileSystem::readFile((task / "wchan").string()).value_or("?")) << ", "
            << firstLine(core::FileSystem::readFile((task / "syscall").string()).value_or("?")) << "\n";
    }
    if (fs::exists("/usr/bin/gdb")) {
        std::string said;
        runReading({"timeout", "-k", "5", "40", "gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex",
                    "thread apply all bt"},
                   "", &said);
        // The stacks, not gdb's loading of symbols.
        std::istringstream lines(said);
        std::string line, stacks;
        for (bool inStacks = false; std::getline(lines, line);) {
            inStacks = inStacks || line.rfind("Thread ", 0) == 0;
            if (inStacks && line.rfind("[Inferior", 0) != 0) stacks += "  " + line + "\n";
        }
        constexpr size_t kMost = 40000;
        if (stacks.size() > kMost) stacks = stacks.substr(0, kMost) + "  ...\n";
        out << "their stacks (gdb):\n" << (stacks.empty() ? "  (none: " + firstLine(said) + ")\n" : stacks);
    }
    return out.str();
}

std::string whyTheWindowWaits(const WindowToPress& window, const std::string& what) {
    XDisplayClient x(window.display);
    if (!x.connected()) return "\nno X client on " + window.display + " to look at the window";
    const XDisplayClient::WindowId id = found(window, x);
    const long pid = window.pid > 0 ? window.pid : (id != 0 ? x.processOf(id) : 0);
    return "\nthe window waiting for " + what + ": " + writePicture(x.picture(id), what) + "\n" +
           threadsOf(pid);
}

::testing::AssertionResult waitOnTheWindow(const WindowToPress& window, const std::string& what,
                                           const std::function<bool()>& condition, double bound,
                                           bool turnTheMainLoop) {
    XDisplayClient x(window.display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << window.display;
    long pid = window.pid;
    testsupport::Patience patience = patienceWith(pid, bound);
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (pid <= 0)
            if (const XDisplayClient::WindowId id = found(window, x); id != 0) pid = x.processOf(id);
        if (!patience.goesOn()) break;
        if (turnTheMainLoop) core::RunLoop::main().runPending();
        std::this_thread::sleep_for(kLookEvery);
    }
    return ::testing::AssertionFailure() << patience.waited("the program") << " for " << what
                                         << whyTheWindowWaits(window, what);
}

::testing::AssertionResult waitOnTheProgram(long pid, const std::string& what, const std::function<bool()>& condition,
                                            double bound) {
    testsupport::Patience patience = patienceWith(pid, bound);
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (!patience.goesOn()) break;
        std::this_thread::sleep_for(kLookEvery);
    }
    return ::testing::AssertionFailure() << patience.waited("the program") << " for " << what << "\n"
                                         << threadsOf(pid);
}

::testing::AssertionResult pressAsAPerson(const WindowToPress& window, const Press& press) {
    XDisplayClient x(window.display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << window.display;
    const auto pause = [&] {
        if (press.turnTheMainLoop) core::RunLoop::main().runPending();
        std::this_thread::sleep_for(kLookEvery);
    };
    XDisplayClient::WindowId id = 0;
    const auto look = [&] {
        id = found(window, x);
        return id != 0 ? x.picture(id) : XDisplayClient::Picture{};
    };
    long pid = window.pid;
    int presses = 0;
    std::string said;
    // The pointer at rest before the window is looked at for the first press.
    std::vector<std::string> rest;
    if (window.restPointerAt) {
        const XDisplayClient::WindowId shown = found(window, x);
        rest = {"mousemove", "--window", std::to_string(shown), std::to_string(window.restPointerAt->x),
                std::to_string(window.restPointerAt->y)};
        if (shown == 0 || xdotool(window.display, rest, &said) != 0)
            return ::testing::AssertionFailure() << "xdotool, resting the pointer before pressing "
                                                 << press.what << ": " << (shown == 0 ? "no window" : said);
    }
    // The picture the window stood still with at the last press, and since when it has shown it.
    XDisplayClient::Picture pressedOn;
    auto unchangedSince = Clock::now();
    double usedSince = 0;
    bool changed = false;
    XDisplayClient::Picture last = look();
    auto lastSince = Clock::now();
    testsupport::Patience patience = patienceWith(pid, press.bound);
    for (;;) {
        if (press.done()) return ::testing::AssertionSuccess();
        if (pid <= 0 && id != 0) pid = x.processOf(id);
        if (!patience.goesOn()) break;
        pause();
        XDisplayClient::Picture now = look();
        if (now != last) {
            last = std::move(now);
            lastSince = Clock::now();
        }
        if (presses > 0 && !changed && last != pressedOn) changed = true;
        // Still unchanged, but the program at work on something (what the press asked for, drawn
        // later): the wait for a press again begins anew.
        if (presses > 0 && !changed) {
            const double used = mainThreadBusySeconds(pid);
            if (used - usedSince > kIdleShare * secondsSince(unchangedSince)) {
                unchangedSince = Clock::now();
                usedSince = used;
            }
        }
        const bool standsStill = !last.pixels.empty() && secondsSince(lastSince) >= kStill;
        const bool pressNow =
            presses == 0 ? standsStill : !changed && secondsSince(unchangedSince) >= kPressAgainAfter;
        if (!pressNow) continue;
        const std::optional<XDisplayClient::Point> where = press.where(x, id);
        if (!where) continue;
        std::vector<std::string> click = {
            "mousemove", "--window", std::to_string(id), std::to_string(where->x), std::to_string(where->y),
            "click",     "1"};
        if (!rest.empty()) {
            rest[2] = std::to_string(id);
            click.insert(click.end(), rest.begin(), rest.end());
        }
        if (xdotool(window.display, click, &said) != 0)
            return ::testing::AssertionFailure() << "xdotool, pressing " << press.what << ": " << said;
        ++presses;
        pressedOn = last;
        unchangedSince = Clock::now();
        usedSince = mainThreadBusySeconds(pid);
    }
    std::ostringstream why;
    why << patience.waited("the program") << " for what pressing " << press.what << " is for; ";
    if (presses == 0)
        why << "never pressed: the window " << (last.pixels.empty() ? "was not shown" : "never stood still")
            << " for " << kStill << " s";
    else
        why << "pressed " << presses << " time(s), the window "
            << (changed ? "changed since the first press (not pressed again)"
                        : "standing still since, as it was at the press (pressed again only after 2 s with "
                          "rizare's main thread idle)");
    return ::testing::AssertionFailure()
           << why.str() << whyTheWindowWaits(window, "what pressing " + press.what + " is for");
}

} // namespace rizaretest
