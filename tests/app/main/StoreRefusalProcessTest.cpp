// The store cannot take what a run has to keep: its file was renamed away while the run had it
// open, or the disk of the data folder filled. However the run then ends (its window closed as
// a window manager closes it, a signal, the demonstration done), it says in a line of its own
// what could not be stored, with the store and the reason, and ends with status 1 where the
// status is its own to choose (a signal keeps its status). The window's workouts train side by
// side, each in a window of its own (WindowWorkout.h).
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include "core/Descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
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

} // namespace
