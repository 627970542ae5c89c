// A window manager that never maps the window it is asked to map: one that hangs, or the program
// of a window that took rizare's in as a frame does and then holds it. Such a client selects
// SubstructureRedirect on the root or on its frame: a map of a window there becomes a request to
// it, and it answers none. The window that waits for its mapping then is never shown, and the
// run goes on all the same: it takes URLs and answers their senders, counts, and ends as it
// would when the window is destroyed or a signal comes.
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kOpenURL[] = "mfpzelvorrizare://open";

// In a set, the window is taken into a window manager's frame that withholds every map from
// then on, or a window manager that withholds them on the root comes; then it is minimised
// (unmapped). A URL brings it forward: its sender gets its answer, though the window stays
// unmapped, and the workout goes on counting. Then the frame goes, as its program ends (the
// server destroys the window with it) or another program destroys it, and the run ends as when
// the window is destroyed by itself; or a signal ends the run, which says nothing of a display
// that did not answer: it answered all along.
TEST(WithheldMapProcess, AWindowWhoseMapIsWithheldTakesURLsCountsAndEndsAsItsEndsCome) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    enum class Withholder { Frame, Root };
    enum class End { FramesProgramEnds, FrameDestroyed, Signal };
    struct Withheld {
        std::string name;
        Withholder withholder;
        End end;
    };
    const std::vector<Withheld> cases = {
        {"frames-program-ends", Withholder::Frame, End::FramesProgramEnds},
        {"frame-destroyed", Withholder::Frame, End::FrameDestroyed},
        {"frame-then-signal", Withholder::Frame, End::Signal},
        {"window-manager-then-signal", Withholder::Root, End::Signal},
    };
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<WindowRun>> runs;
    for (const Withheld& c : cases) {
        auto run = std::make_unique<WindowRun>();
        ASSERT_NO_FATAL_FAILURE(run->reach(false));
        run->data = trained.copy(c.name);
        run->start(scratch, trained, c.name);
        runs.push_back(std::move(run));
    }
    const auto failed = [] { return ::testing::AssertionFailure() << "not come to"; };
    std::vector<::testing::AssertionResult> handed(cases.size(), failed()), counted(cases.size(), failed());
    // Each withholds until its case ends the run, or its run has ended.
    std::vector<std::unique_ptr<XDisplayClient>> withholders(cases.size());
    std::vector<std::thread> pressing;
    for (size_t i = 0; i < cases.size(); ++i)
        pressing.emplace_back([&, i] {
            const Withheld& c = cases[i];
            WindowRun& run = *runs[i];
            const std::string log = scratch / (c.name + ".err");
            run.trained = trainInTheWindow(
                run.server.name(), log, run.rizare->pid(), [&] { return run.rizare->ended(); }, 2);
            if (!run.trained) return;
            XDisplayClient looking(run.server.name());
            const XDisplayClient::WindowId window = looking.windowTitled("Rizare");
            auto& withholder = withholders[i];
            withholder = std::make_unique<XDisplayClient>(run.server.name());
            XDisplayClient::WindowId frame = 0;
            if (c.withholder == Withholder::Frame) frame = withholder->takeIntoWindowOfItsOwn(window);
            if (!withholder->withholdMapsIn(frame ? frame : withholder->root())) {
                handed[i] = ::testing::AssertionFailure() << "the maps are not withheld";
                return;
            }
            looking.minimise(window);
            const size_t before = repetitionsCounted(log);
            const Outcome url = run.rizare->ended() ? Outcome{}
                                                    : rizaretest::run(scratch, c.name + "-url",
                                                                      {"--data-dir", run.data, kOpenURL});
            handed[i] = url.exited && url.status == 0 ? ::testing::AssertionSuccess()
                                                      : ::testing::AssertionFailure()
                                                            << "status " << url.status << "\n"
                                                            << url.err;
            counted[i] = waitOnTheProgram(run.rizare->pid(), "a repetition after the URL", [&] {
                return repetitionsCounted(log) > before || run.rizare->ended();
            });
            if (run.rizare->ended()) counted[i] = ::testing::AssertionFailure() << "the run ended";
            switch (c.end) {
            case End::FramesProgramEnds:
                withholder.reset();
                break;
            case End::FrameDestroyed:
                looking.destroy(frame);
                break;
            case End::Signal:
                run.rizare->signal(SIGTERM);
                break;
            }
        });
    for (std::thread& t : pressing)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Withheld& c = cases[i];
        WindowRun& run = *runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.trained);
        EXPECT_TRUE(handed[i]);
        EXPECT_TRUE(counted[i]);
        // A run still going after the bound, idle, waits on what never comes; one still at work
        // then (a sanitizer build's exit on a shared core) is waited for.
        EXPECT_TRUE(run.rizare->endsAsItWorks(90))
            << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait(0);
        if (c.end == End::Signal) {
            EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n"
                                            << o.err;
        } else {
            EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                                   << o.err;
            EXPECT_NE(o.err.find("rizare: the window on the X display \"" + run.display +
                                 "\" is gone (another program destroyed it); the run ends as when its window "
                                 "closes (a workout in progress is kept)"),
                      std::string::npos)
                << o.err;
        }
        EXPECT_EQ(o.err.find("did not answer"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("X Error"), std::string::npos) << o.err;
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run.data, o, 1));
        EXPECT_FALSE(fs::exists(run.data + "/rizare.socket"));
    }
}

// A window manager that withholds every map from before the window opens: the window is made but
// never shown, and the run goes on unseen, taking URLs and answering their senders, until a
// signal ends it.
TEST(WithheldMapProcess, AWindowNeverMappedFromItsStartTakesURLsUntilASignalEndsIt) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    XDisplayClient windowManager(display.name());
    ASSERT_TRUE(windowManager.connected());
    ASSERT_TRUE(windowManager.withholdMapsIn(windowManager.root()));
    const std::string data = scratch / "data";
    Rizare window(scratch, "window", {"--data-dir", data}, windowOn(display.name()));
    // The socket for URLs comes once the window has opened.
    ASSERT_TRUE(waitOnTheProgram(window.pid(), "the socket for URLs",
                                 [&] { return fs::exists(data + "/rizare.socket") || window.ended(); }));
    ASSERT_FALSE(window.ended()) << core::FileSystem::readFile(scratch / "window.err").value_or("");

    const Outcome handed = run(scratch, "url", {"--data-dir", data, kOpenURL});
    EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.err;
    // Made, and never shown.
    XDisplayClient looking(display.name());
    EXPECT_NE(looking.windowTitled("Rizare"), 0u);
    EXPECT_EQ(looking.shownFromBottomToTop(), std::vector<XDisplayClient::WindowId>{});

    window.signal(SIGTERM);
    const Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.err.find("did not answer"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("cannot be opened"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(data + "/rizare.socket"));
}

} // namespace
