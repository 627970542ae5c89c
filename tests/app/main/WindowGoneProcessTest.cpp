// Another program takes the window away while the display stays: it destroys the window
// (xdotool windowclose, an XDestroyWindow) or kills its connection (xdotool windowkill). The run
// ends as when the window closes; and X errors the server sends for the window's requests are
// lines of rizare's while the run goes on. Each case trains in a window of its own, through a
// forwarding of the test's own that can add such errors (StoppingDisplay.h), side by side with
// the others (WindowWorkout.h).
#include "RizareProcess.h"
#include "StoppingDisplay.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rizaretest;

// Another program destroys the window (xdotool windowclose, an XDestroyWindow) or kills its
// connection (xdotool windowkill), in a set or in the count-down: the run ends as when the window
// closes, the workout kept and every store one file, with a line of rizare's and status 1. Errors
// the server sends meanwhile for other requests are lines of rizare's, the first few of them,
// and the run goes on.
TEST(WindowGoneProcess, AWindowAnotherProgramDestroysEndsTheRunAsItsClosing) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    // The errors told one by one (host::WindowHost::kToldXErrors).
    constexpr size_t kToldXErrors = 5;
    struct Destroyed {
        std::string name;
        std::string tool;   // xdotool's command
        size_t repetitions; // counted first (none: in the count-down)
        int refusals;       // X errors the server sends first
    };
    const std::vector<Destroyed> cases = {
        {"destroyed", "windowclose", 3, 0},
        {"destroyed-in-count-down", "windowclose", 0, 0},
        {"refused-then-destroyed", "windowclose", 3, 12},
        {"killed", "windowkill", 3, 0},
    };
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<WindowRun>> runs;
    for (const Destroyed& c : cases) {
        auto run = std::make_unique<WindowRun>();
        ASSERT_NO_FATAL_FAILURE(run->reach(true));
        run->data = trained.copy(c.name);
        run->start(scratch, trained, c.name);
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> pressing;
    std::vector<int> batchesRefused(cases.size(), 0);
    for (size_t i = 0; i < cases.size(); ++i)
        pressing.emplace_back([&, i] {
            const Destroyed& c = cases[i];
            WindowRun& run = *runs[i];
            const std::string log = scratch / (c.name + ".err");
            // The test reads and presses the window on the server itself: only rizare's own
            // connections go through the forwarding, and get its errors.
            run.trained = trainInTheWindow(
                run.server.name(), log, run.rizare->pid(), [&] { return run.rizare->ended(); }, c.repetitions);
            if (!run.trained) return;
            if (c.refusals > 0) {
                // The forwarding's errors name the request of the last message the server sent,
                // which may be one it answered: the X library then keeps them as that answer's,
                // and nobody reads them (a server's own error names a request it did not
                // answer). Refused again until rizare tells them.
                const auto told = [&] {
                    return core::FileSystem::readFile(log).value_or("").find(
                               "refused a request of the window") != std::string::npos;
                };
                for (int attempt = 0; attempt < 10 && !told() && !run.rizare->ended(); ++attempt) {
                    run.forwarding->refuseRequests(c.refusals);
                    ++batchesRefused[i];
                    (void)testsupport::waitWithoutTurning([&] { return told() || run.rizare->ended(); },
                                                          "the refusals told", 3);
                }
                // Told, and the workout goes on counting.
                const size_t counted = repetitionsCounted(log);
                run.trained = testsupport::waitWithoutTurning(
                    [&] { return repetitionsCounted(log) > counted || run.rizare->ended(); },
                    "a repetition after the errors");
                if (!run.trained) return;
            }
            XDisplayClient x(run.server.name());
            const XDisplayClient::WindowId window = x.windowTitled("Rizare");
            std::string said;
            EXPECT_EQ(runTool(scratch, {"xdotool", c.tool, std::to_string(window)},
                              {{"DISPLAY", run.server.name()}}, &said),
                      0)
                << said;
        });
    for (std::thread& t : pressing)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Destroyed& c = cases[i];
        WindowRun& run = *runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.trained);
        EXPECT_TRUE(run.rizare->endsAsItWorks(30)) << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.err;
        const std::string display = "the X display \"" + run.display + "\"";
        const std::string end = "; the run ends as when its window closes (a workout in progress is kept)";
        if (c.tool == "windowkill")
            EXPECT_NE(o.err.find("rizare: " + display + " went away" + end), std::string::npos) << o.err;
        else
            EXPECT_NE(o.err.find("rizare: the window on " + display +
                                 " is gone (another program destroyed it)" + end),
                      std::string::npos)
                << o.err;
        // The first few errors, one a line, and the rest counted.
        const std::string error =
            "rizare: " + display +
            " refused a request of the window (BadValue on X_ChangeProperty); the run goes on";
        size_t lines = 0;
        for (size_t at = o.err.find(error); at != std::string::npos; at = o.err.find(error, at + 1))
            ++lines;
        EXPECT_EQ(lines, c.refusals > 0 ? kToldXErrors : 0) << o.err;
        if (c.refusals > 0) {
            // Every refusal of the batches rizare got is counted: a batch is refused again when
            // its telling comes late, and one the X library kept is not seen at all.
            const std::regex more("rizare: the X display \"[^\"]*\" refused ([0-9]+) more requests of the "
                                  "window, not told one by one\n");
            std::smatch found;
            ASSERT_TRUE(std::regex_search(o.err, found, more)) << o.err;
            EXPECT_NE(found.str(0).find(display), std::string::npos) << o.err;
            const size_t counted = std::stoul(found.str(1));
            const size_t refused = counted + kToldXErrors;
            EXPECT_TRUE(refused % c.refusals == 0 &&
                        refused <= static_cast<size_t>(batchesRefused[i] * c.refusals))
                << refused << " refusals seen of " << batchesRefused[i] << " batches of " << c.refusals
                << "\n" << o.err;
        }
        // None of the X library's own lines.
        EXPECT_EQ(o.err.find("X Error"), std::string::npos) << o.err;
        EXPECT_EQ(journalsIn(run.data), std::vector<std::string>{});
        EXPECT_EQ(storedWorkouts(run.data).size(), c.repetitions > 0 ? 2u : 1u) << o.err;
        EXPECT_FALSE(fs::exists(run.data + "/rizare.socket"));
    }
}

// Another program takes the window into a window of its own, as a reparenting window manager
// puts it in its frame without a save-set, and ends: the server destroys the window with its
// parent. Destroyed so, the window was never unmapped itself. In a set, the program ends at once,
// once the window is drawn again in its new parent, or once a repetition more is counted there:
// the run ends as when the window is destroyed by itself, the workout kept.
TEST(WindowGoneProcess, AWindowDestroyedWithTheParentAnotherProgramGaveItEndsTheRunAsItsClosing) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    enum class ParentEnds { AtOnce, OnceDrawnInIt, OnceCountingInIt };
    struct Taken {
        std::string name;
        ParentEnds ends;
    };
    const std::vector<Taken> cases = {
        {"parent-ends-at-once", ParentEnds::AtOnce},
        {"parent-ends-once-drawn-in-it", ParentEnds::OnceDrawnInIt},
        {"parent-ends-once-counting-in-it", ParentEnds::OnceCountingInIt},
    };
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<WindowRun>> runs;
    for (const Taken& c : cases) {
        auto run = std::make_unique<WindowRun>();
        ASSERT_NO_FATAL_FAILURE(run->reach(false));
        run->data = trained.copy(c.name);
        run->start(scratch, trained, c.name);
        runs.push_back(std::move(run));
    }
    std::vector<::testing::AssertionResult> parentEnded(cases.size(), ::testing::AssertionSuccess());
    std::vector<std::thread> pressing;
    std::vector<int> batchesRefused(cases.size(), 0);
    for (size_t i = 0; i < cases.size(); ++i)
        pressing.emplace_back([&, i] {
            const Taken& c = cases[i];
            WindowRun& run = *runs[i];
            const std::string log = scratch / (c.name + ".err");
            run.trained = trainInTheWindow(
                run.server.name(), log, run.rizare->pid(), [&] { return run.rizare->ended(); }, 2);
            if (!run.trained) return;
            XDisplayClient looking(run.server.name());
            const XDisplayClient::WindowId window = looking.windowTitled("Rizare");
            const size_t counted = repetitionsCounted(log);
            // The program whose window takes rizare's in: its end is the end of its connection.
            auto parent = std::make_unique<XDisplayClient>(run.server.name());
            if (!parent->takeIntoWindowOfItsOwn(window)) {
                parentEnded[i] = ::testing::AssertionFailure() << "the window was not taken in";
                return;
            }
            // The parent's white all over the window until rizare draws in it again.
            if (c.ends == ParentEnds::OnceDrawnInIt)
                parentEnded[i] = testsupport::waitWithoutTurning(
                    [&] { return looking.colourCounts(window).size() > 2 || run.rizare->ended(); },
                    "the window drawn in its parent");
            if (c.ends == ParentEnds::OnceCountingInIt)
                parentEnded[i] = testsupport::waitWithoutTurning(
                    [&] { return repetitionsCounted(log) > counted || run.rizare->ended(); },
                    "a repetition counted in the parent");
            parent.reset();
        });
    for (std::thread& t : pressing)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Taken& c = cases[i];
        WindowRun& run = *runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.trained);
        EXPECT_TRUE(parentEnded[i]);
        // The bound only tells a run that never ends from one that ends: in the sanitizer build, on
        // one core shared by four copies of the test, a run's exit (its leak check waiting on the
        // symbolizer) took longer than 30 s. One still running then is killed at once.
        EXPECT_TRUE(run.rizare->endsAsItWorks(90)) << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait(0);
        EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.err;
        EXPECT_NE(o.err.find("rizare: the window on the X display \"" + run.display +
                             "\" is gone (another program destroyed it); the run ends as when its window "
                             "closes (a workout in progress is kept)"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("X Error"), std::string::npos) << o.err;
        EXPECT_EQ(journalsIn(run.data), std::vector<std::string>{});
        EXPECT_EQ(storedWorkouts(run.data).size(), 2u) << o.err;
        EXPECT_FALSE(fs::exists(run.data + "/rizare.socket"));
    }
}

} // namespace
