// The run ends while requests to a web service that takes them and never answers are on their
// way: the end cuts them, and their threads go on (a cut call's next try begins at once, and
// fails). The run ends as it would without them, and its process never destroys what those
// threads still use. A library preloaded into each run (HoldCutRequests.cpp) holds the threads
// of the cut requests until the process ends, so that they are surely at work then, and ends the
// process with a status and a line of its own should the exit's destructors of static objects
// run under them.
#include "EarlierLogin.h"
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "XDisplayClient.h"

#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rizaretest;

// The window of a run on a folder where an account logged in at an earlier run ends while the
// launch's requests wait (its sync, the service's settings): closed as a window manager's close
// button closes it, or destroyed by another program. Each case runs on a display of its own,
// against a service of its own, side by side with the other.
TEST(CutRequestsProcess, AWindowThatEndsWhileRequestsWaitEndsTheRunAsEver) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    struct Case {
        std::string name;
        bool destroyed; // by another program (xdotool windowclose); else closed
        int status;
    };
    const std::vector<Case> cases = {{"closed", false, 0}, {"destroyed", true, 1}};
    struct Run {
        VirtualDisplay display;
        fakehttp::FakeHttpServer silent;
        std::string data;
        std::unique_ptr<Rizare> rizare;
        ::testing::AssertionResult ended = ::testing::AssertionFailure();
    };
    Scratch scratch;
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        auto run = std::make_unique<Run>();
        ASSERT_FALSE(run->display.name().empty()) << run->display.why();
        fakehttp::Reply never = fakehttp::Reply::json(200, "{}");
        never.gate = std::make_shared<fakehttp::Gate>(); // never opened
        run->silent.route("*", "*", never);
        const std::string config = scratch / (c.name + ".json");
        ASSERT_TRUE(core::FileSystem::writeAtomically(
            config, "{\"webservice\": {\"baseURL\": \"" + run->silent.baseUrl() +
                        "/webapps/services\", \"appSecret\": \"S\"}}"));
        run->data = scratch / (c.name + "-data");
        ASSERT_NO_FATAL_FAILURE(logInEarlier(run->data, ServiceKnowingAnna::anna()));
        // The requests wait far longer than the test takes to end the run.
        run->rizare = std::make_unique<Rizare>(
            scratch, c.name, std::vector<std::string>{"--scale=1", "--data-dir", run->data},
            windowOn(run->display.name(), {{"RIZARE_CONFIG", config}, {"LD_PRELOAD", HOLD_CUT_REQUESTS}}));
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> ending;
    for (size_t i = 0; i < cases.size(); ++i)
        ending.emplace_back([&, i] {
            const Case& c = cases[i];
            Run& run = *runs[i];
            XDisplayClient x(run.display.name());
            XDisplayClient::WindowId window = 0;
            run.ended = testsupport::waitWithoutTurning(
                [&] {
                    window = x.windowTitled("Rizare");
                    return (window != 0 && run.silent.requestCount() > 0) || run.rizare->ended();
                },
                "the window, and a request that waits");
            if (!run.ended || run.rizare->ended()) return;
            if (!c.destroyed) {
                x.askToClose(window);
                return;
            }
            std::string said;
            if (runTool(scratch, {"xdotool", "windowclose", std::to_string(window)},
                        {{"DISPLAY", run.display.name()}}, &said) != 0)
                run.ended = ::testing::AssertionFailure() << "xdotool windowclose: " << said;
        });
    for (std::thread& t : ending)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Run& run = *runs[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(run.ended);
        EXPECT_TRUE(run.rizare->endsAsItWorks(60))
            << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait();
        EXPECT_TRUE(o.exited && o.status == c.status)
            << "exited " << o.exited << " status " << o.status << "\n"
            << o.err;
        EXPECT_NE(o.err.find("The application ended before the answer came."), std::string::npos) << o.err;
        EXPECT_EQ(journalsIn(run.data), std::vector<std::string>{});
    }
}

} // namespace
