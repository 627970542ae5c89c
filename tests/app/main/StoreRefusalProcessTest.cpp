// The store cannot take what a run has to keep: its file was renamed away while the run had it
// open, or the disk of the data folder filled. However the run then ends (its window closed as
// a window manager closes it, a signal, the demonstration done), it says in a line of its own
// what could not be stored, with the store and the reason, and ends with status 1 where the
// status is its own to choose (a signal keeps its status), also when the signal comes while the
// run ends by itself. The window's workouts train side by side, each in a window of its own
// (WindowWorkout.h).
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include "core/Descriptor.h"
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace rizaretest;

// A small file system of the test's own at `folder` (a tmpfs), in a mount namespace of the
// test process's own: nothing outside the test sees it, and it goes with the process however
// the test ends. The namespace is the calling thread's and that of the threads and processes it
// starts from then on. Needs the right to mount (root, as CI runs).
class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes)
        : _folder(folder) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (::unshare(CLONE_NEWNS) != 0) {
            _why = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            return;
        }
        // Mounts made here stay here.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    ("size=" + std::to_string(bytes) + ",mode=0700").c_str()) != 0) {
            _why = std::string("no file system of the test's own: ") + std::strerror(errno);
            return;
        }
        _mounted = true;
    }
    ~SmallDisk() {
        if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return _mounted; }
    const std::string& why() const { return _why; }

    // Writes a file until the disk takes no more.
    ::testing::AssertionResult fill() const {
        const core::Descriptor file(
            ::open((_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file) return ::testing::AssertionFailure() << "no filler: " << std::strerror(errno);
        const std::vector<char> block(4096, 'x');
        for (;;) {
            if (::write(file.get(), block.data(), block.size()) < 0) break;
        }
        if (errno != ENOSPC) return ::testing::AssertionFailure() << "filling: " << std::strerror(errno);
        return ::testing::AssertionSuccess();
    }

private:
    std::string _folder;
    std::string _why;
    bool _mounted = false;
};

// The trained folder is far smaller; the disk is filled once the workout counts.
constexpr size_t kSmallDiskBytes = 16 << 20;

enum class Lost { Nothing, Renamed, DiskFull };

// The store's file moved to `away`/Documents, where storedWorkouts() reads it.
::testing::AssertionResult renameAway(const std::string& data, const std::string& away) {
    std::error_code ec;
    fs::create_directories(away + "/Documents", ec);
    if (!ec) fs::rename(data + "/Documents/rizare.sqlite", away + "/Documents/rizare.sqlite", ec);
    if (ec) return ::testing::AssertionFailure() << "the store was not renamed away: " << ec.message();
    return ::testing::AssertionSuccess();
}

// What the run says of a store renamed away or a full disk under the workout it had to keep.
std::string notStoredLine(Lost lost, const std::string& data) {
    const std::string store = data + "/Documents/rizare.sqlite";
    if (lost == Lost::Renamed)
        return "rizare: a workout could not be stored: cannot save into " + store +
               ": it was removed or renamed since the store opened it";
    return "rizare: a workout could not be stored: " + store + ": database or disk is full";
}

// How often `text` is in `said`.
size_t timesSaid(const std::string& said, const std::string& text) {
    size_t times = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
        ++times;
    return times;
}

// Whether `signal` waits to be taken by the process `pid` (sent to the process, not yet taken by
// the thread that waits for signals).
bool signalWaits(pid_t pid, int signal) {
    const std::string status =
        core::FileSystem::readFile("/proc/" + std::to_string(pid) + "/status").value_or("");
    const size_t at = status.find("\nShdPnd:");
    if (at == std::string::npos) return false;
    const unsigned long long pending = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return (pending >> (signal - 1)) & 1;
}

// The run's end held where it closes the application's store, right after the end's save
// (HoldStoreClose.cpp, preloaded into the run), until the test lets it go on.
class HeldEnd {
public:
    explicit HeldEnd(std::string fifo)
        : _fifo(std::move(fifo)) {}

    // For the run's Start::environment.
    EnvironmentChanges environment() const {
        return {{"LD_PRELOAD", HOLD_STORE_CLOSE}, {"HOLD_STORE_CLOSE", _fifo}};
    }
    // The run's end is held from now on (the launch closes the store too, and is not held).
    ::testing::AssertionResult arm() const {
        if (::mkfifo(_fifo.c_str(), 0600) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no FIFO " << _fifo << ": " << std::strerror(errno);
    }
    // Once the run's end holds, sends it `signal`, waits until the run has taken it, and lets the
    // end go on: the signal surely comes during the end.
    ::testing::AssertionResult signalDuringTheEnd(Rizare& rizare, int signal) const {
        const long pid = rizare.pid();
        // The FIFO opens for writing only while the held end has it open for reading.
        int writer = -1;
        testsupport::Patience holding = testsupport::patienceWith(pid, 120);
        while ((writer = ::open(_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO) return ::testing::AssertionFailure() << "the FIFO: " << std::strerror(errno);
            if (rizare.ended() || !holding.goesOn())
                return ::testing::AssertionFailure()
                       << "the run's end was not held at its store: "
                       << (rizare.ended() ? "the run ended" : holding.waited("the run"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const core::Descriptor held(writer);
        rizare.signal(signal);
        testsupport::Patience taking = testsupport::patienceWith(pid, 60);
        while (signalWaits(rizare.pid(), signal)) {
            if (!taking.goesOn())
                return ::testing::AssertionFailure()
                       << "the run did not take the signal: " << taking.waited("the run");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::string _fifo;
};

// Three repetitions into the next day's workout, the store is lost (or not), and the run ends:
// its window closed as a window manager closes it, or a signal. The workout that could not be
// stored is told and the status says so; the store keeps what it had, and a run whose store
// took the workout ends as ever.
TEST(StoreRefusalProcess, AWorkoutTheRunsEndCannotStoreIsToldAndFailsTheRun) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    struct Case {
        std::string name;
        Lost lost;
        int signal; // 0: the window is closed
    };
    const std::vector<Case> cases = {
        {"kept", Lost::Nothing, 0},
        {"renamed", Lost::Renamed, 0},
        {"disk-full", Lost::DiskFull, 0},
        {"renamed-then-signal", Lost::Renamed, SIGTERM},
    };
    Scratch scratch;
    // Made first: the threads that press the windows are started in its namespace.
    SmallDisk disk(scratch / "disk", kSmallDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<WindowRun>> runs;
    for (const Case& c : cases) {
        auto run = std::make_unique<WindowRun>();
        ASSERT_NO_FATAL_FAILURE(run->reach(false));
        run->data = trained.copy(c.lost == Lost::DiskFull ? "disk/" + c.name : c.name);
        run->start(scratch, trained, c.name);
        runs.push_back(std::move(run));
    }
    std::vector<::testing::AssertionResult> lostAndEnded(cases.size(), ::testing::AssertionSuccess());
    std::vector<std::thread> pressing;
    for (size_t i = 0; i < cases.size(); ++i)
        pressing.emplace_back([&, i] {
            const Case& c = cases[i];
            WindowRun& run = *runs[i];
            run.trained = trainInTheWindow(run.display, scratch / (c.name + ".err"), run.rizare->pid(),
                                           [&] { return run.rizare->ended(); });
            if (!run.trained) return;
            if (c.lost == Lost::Renamed) lostAndEnded[i] = renameAway(run.data, scratch / (c.name + "-away"));
            if (c.lost == Lost::DiskFull) lostAndEnded[i] = disk.fill();
            if (c.signal) {
                run.rizare->signal(c.signal);
                return;
            }
            XDisplayClient x(run.display);
            x.askToClose(x.windowTitled("Rizare"));
        });
    for (std::thread& t : pressing)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        WindowRun& run = *runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.trained);
        EXPECT_TRUE(lostAndEnded[i]);
        EXPECT_TRUE(run.rizare->endsAsItWorks(90))
            << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait(0);
        if (c.signal)
            EXPECT_TRUE(o.endedBy(c.signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                             << o.err;
        else
            EXPECT_TRUE(o.exited && o.status == (c.lost == Lost::Nothing ? 0 : 1))
                << "exited " << o.exited << " status " << o.status << "\n"
                << o.err;
        if (c.lost == Lost::Nothing) {
            EXPECT_EQ(o.err.find("could not be stored"), std::string::npos) << o.err;
            ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run.data, o, 1));
            continue;
        }
        EXPECT_NE(o.err.find(notStoredLine(c.lost, run.data)), std::string::npos) << o.err;
        // The demonstration's workout, and nothing at the path the file left.
        if (c.lost == Lost::Renamed) {
            EXPECT_EQ(storedWorkouts(scratch / (c.name + "-away")).size(), 1u) << o.err;
            EXPECT_FALSE(fs::exists(run.data + "/Documents/rizare.sqlite"));
        } else {
            EXPECT_EQ(storedWorkouts(run.data).size(), 1u) << o.err;
        }
    }
}

// The store is lost under the workout, and the run ends by itself: its window is destroyed by
// another program or closed, or its display goes away. A signal comes during that end, once the
// end has tried to save (and has said the window's line): the end goes on, says once what could
// not be stored, and the run ends by the signal.
TEST(StoreRefusalProcess, ASignalDuringTheWindowsEndKeepsItsStatusAndTheWorkoutNotStoredIsTold) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    enum class End { Destroyed, Closed, DisplayGone };
    struct Case {
        std::string name;
        Lost lost;
        End end;
        int signal;
    };
    const std::vector<Case> cases = {
        {"destroyed-then-SIGTERM", Lost::Renamed, End::Destroyed, SIGTERM},
        {"closed-then-SIGINT", Lost::DiskFull, End::Closed, SIGINT},
        {"display-gone-then-SIGHUP", Lost::Renamed, End::DisplayGone, SIGHUP},
    };
    Scratch scratch;
    // Made first: the threads that press the windows are started in its namespace.
    SmallDisk disk(scratch / "disk", kSmallDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<WindowRun>> runs;
    std::vector<HeldEnd> ends;
    for (const Case& c : cases) {
        auto run = std::make_unique<WindowRun>();
        ASSERT_NO_FATAL_FAILURE(run->reach(false));
        run->data = trained.copy(c.lost == Lost::DiskFull ? "disk/" + c.name : c.name);
        ends.emplace_back(scratch / (c.name + ".hold"));
        run->start(scratch, trained, c.name, ends.back().environment());
        runs.push_back(std::move(run));
    }
    std::vector<::testing::AssertionResult> lostAndEnded(cases.size(), ::testing::AssertionSuccess());
    std::vector<::testing::AssertionResult> signalled(cases.size(), ::testing::AssertionFailure());
    std::vector<std::thread> pressing;
    for (size_t i = 0; i < cases.size(); ++i)
        pressing.emplace_back([&, i] {
            const Case& c = cases[i];
            WindowRun& run = *runs[i];
            run.trained = trainInTheWindow(run.display, scratch / (c.name + ".err"), run.rizare->pid(),
                                           [&] { return run.rizare->ended(); });
            if (!run.trained) return;
            lostAndEnded[i] =
                c.lost == Lost::Renamed ? renameAway(run.data, scratch / (c.name + "-away")) : disk.fill();
            if (lostAndEnded[i]) lostAndEnded[i] = ends[i].arm();
            if (!lostAndEnded[i]) return;
            if (c.end == End::DisplayGone) {
                run.server.signal(SIGKILL);
            } else {
                XDisplayClient x(run.display);
                const XDisplayClient::WindowId window = x.windowTitled("Rizare");
                std::string said;
                if (c.end == End::Closed) x.askToClose(window);
                if (c.end == End::Destroyed &&
                    runTool(scratch, {"xdotool", "windowclose", std::to_string(window)},
                            {{"DISPLAY", run.display}}, &said) != 0)
                    lostAndEnded[i] = ::testing::AssertionFailure() << "xdotool windowclose: " << said;
            }
            signalled[i] = ends[i].signalDuringTheEnd(*run.rizare, c.signal);
        });
    for (std::thread& t : pressing)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        WindowRun& run = *runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.trained);
        EXPECT_TRUE(lostAndEnded[i]);
        EXPECT_TRUE(signalled[i]);
        EXPECT_TRUE(run.rizare->endsAsItWorks(90))
            << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait(0);
        EXPECT_TRUE(o.endedBy(c.signal)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
        EXPECT_EQ(timesSaid(o.err, notStoredLine(c.lost, run.data)), 1u) << o.err;
        const std::string display = "the X display \"" + run.display + "\"";
        const std::string windowsLine =
            c.end == End::Destroyed
                ? "rizare: the window on " + display + " is gone (another program destroyed it)"
            : c.end == End::DisplayGone ? "rizare: " + display + " went away"
                                        : std::string();
        if (!windowsLine.empty()) {
            EXPECT_EQ(timesSaid(o.err, windowsLine), 1u) << o.err;
        }
        EXPECT_FALSE(fs::exists(run.data + "/rizare.socket"));
    }
}

// The demonstration whose store is renamed away in its first set: the workout it stops is not
// stored, and the run ends with the line and status 1 instead of running through.
TEST(StoreRefusalProcess, ADemonstrationWhoseWorkoutCannotBeStoredIsToldAndFails) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare demo(scratch, "demo", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
                {.stopAfter = {"-first-set.png"}});
    ASSERT_TRUE(demo.comesToAStop()) << demo.wait(5).err;
    ASSERT_TRUE(renameAway(data, scratch / "away"));
    demo.resume();
    EXPECT_TRUE(demo.endsAsItWorks(kDemonstrationSeconds))
        << "it still waits in \"" << demo.waitingIn() << "\"";
    const Outcome o = demo.wait(0);
    EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.err;
    EXPECT_NE(o.err.find(notStoredLine(Lost::Renamed, data)), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("the demonstration ran through"), std::string::npos) << o.out;
    EXPECT_EQ(storedWorkouts(scratch / "away").size(), 0u);
}

// As above, and SIGTERM comes during the demonstration's end, once it has tried to save: the run
// ends by it, after the line.
TEST(StoreRefusalProcess, ASignalDuringTheDemonstrationsEndKeepsItsStatusAndTheWorkoutNotStoredIsTold) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const HeldEnd end(scratch / "demo.hold");
    Rizare demo(scratch, "demo", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
                {.environment = end.environment(), .stopAfter = {"-first-set.png"}});
    ASSERT_TRUE(demo.comesToAStop()) << demo.wait(5).err;
    ASSERT_TRUE(renameAway(data, scratch / "away"));
    ASSERT_TRUE(end.arm());
    demo.resume();
    EXPECT_TRUE(end.signalDuringTheEnd(demo, SIGTERM));
    EXPECT_TRUE(demo.endsAsItWorks(kDemonstrationSeconds))
        << "it still waits in \"" << demo.waitingIn() << "\"";
    const Outcome o = demo.wait(0);
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    EXPECT_EQ(timesSaid(o.err, notStoredLine(Lost::Renamed, data)), 1u) << o.err;
    EXPECT_EQ(o.out.find("the demonstration ran through"), std::string::npos) << o.out;
}

} // namespace
