// The window's display goes away under a workout (its server ends or is killed, or the
// connection to it is cut while it lives, as a dropped `ssh -X`), or stops answering and a
// signal comes (the server stopped, or a forwarding that holds its bytes): the workout in
// progress is kept as when the window closes, every store is left as one file, and rizare says
// in a line of its own why the run ended. Each case trains in a window of its own, side by
// side with the others (WindowWorkout.h). So it is while requests to a web service that never
// answers wait.
#include "EarlierLogin.h"
#include "RizareProcess.h"
#include "StoppingDisplay.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "WindowWorkout.h"
#include "XDisplayClient.h"

#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rizaretest;

struct Case {
    std::string name;
    // Through a forwarding of the test's own (StoppingDisplay) instead of straight to the server.
    bool forwarded;
    // What happens to the display after the third repetition, and the signal sent to rizare
    // then (0: none).
    std::function<void(VirtualDisplay&, StoppingDisplay*, const Rizare&)> happens;
    int signal;
};

// A run trained up to the third repetition, where the display's fate then comes.
struct LosingRun : WindowRun {
    explicit LosingRun(const Case& c)
        : c(c) {}
    const Case& c;
};

TEST(DisplayLossProcess, ADisplayThatGoesAwayOrStopsAnsweringUnderAWorkoutKeepsIt) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    const auto stopAnswering = [](VirtualDisplay&, StoppingDisplay* forwarding, const Rizare&) {
        forwarding->stopAnswering();
        // The window waits for a reply now.
        EXPECT_TRUE(testsupport::waitWithoutTurning([&] { return forwarding->waitedOn(); },
                                                    "the window to wait on the display"));
    };
    const auto stopServer = [](VirtualDisplay& server, StoppingDisplay*, const Rizare& rizare) {
        server.signal(SIGSTOP);
        // Until the window asks the server for something, it answers a signal as on a live
        // display: the case is one where it waits for the reply.
        if (!rizare.waitsWithoutALimit().has_value()) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            return;
        }
        EXPECT_TRUE(
            testsupport::waitWithoutTurning([&] { return rizare.waitsWithoutALimit().value_or(false); },
                                            "the window to wait on the display"));
    };
    using Display = VirtualDisplay;
    using Forwarding = StoppingDisplay;
    const std::vector<Case> cases = {
        {"server-ended", false, [](Display& s, Forwarding*, const Rizare&) { s.signal(SIGTERM); }, 0},
        {"server-killed", false, [](Display& s, Forwarding*, const Rizare&) { s.signal(SIGKILL); }, 0},
        {"connection-cut", true, [](Display&, Forwarding* f, const Rizare&) { f->cutOff(); }, 0},
        {"server-stopped", false, stopServer, SIGHUP},
        {"forwarding-held", true, stopAnswering, SIGTERM},
    };
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<LosingRun>> runs;
    for (const Case& c : cases) {
        auto run = std::make_unique<LosingRun>(c);
        ASSERT_NO_FATAL_FAILURE(run->reach(c.forwarded));
        run->data = trained.copy(c.name);
        run->start(scratch, trained, c.name);
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> pressing;
    for (auto& run : runs)
        pressing.emplace_back([&scratch, &run = *run] {
            run.trained = trainInTheWindow(run.display, scratch / (run.c.name + ".err"), run.rizare->pid(),
                                           [&] { return run.rizare->ended(); });
            if (!run.trained) return;
            run.c.happens(run.server, run.forwarding.get(), *run.rizare);
            if (run.c.signal) run.rizare->signal(run.c.signal);
        });
    for (std::thread& t : pressing)
        t.join();
    for (auto& run : runs) {
        const Case& c = run->c;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run->trained);
        // The main thread is let go of a display that stopped answering one second after the
        // signal. Its end is waited for, however long a busy machine makes it: its line and the
        // workout kept tell that it came that way, not by the signal's own bound of 10 seconds,
        // which would end the run without saving.
        const Outcome o = run->rizare->wait();
        const std::string display = "the X display \"" + run->display + "\"";
        if (c.signal) {
            EXPECT_TRUE(o.endedBy(c.signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                             << o.err;
            EXPECT_NE(o.err.find("rizare: " + display + " did not answer; the run ends by " +
                                 (c.signal == SIGHUP ? "SIGHUP" : "SIGTERM") +
                                 " without it (a workout in progress is kept)"),
                      std::string::npos)
                << o.err;
        } else {
            EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                                   << o.err;
            EXPECT_NE(o.err.find("rizare: " + display +
                                 " went away; the run ends as when its window closes (a workout in progress "
                                 "is kept)"),
                      std::string::npos)
                << o.err;
        }
        // None of the X library's own lines: rizare tells it.
        EXPECT_EQ(o.err.find("X connection to"), std::string::npos) << o.err;
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run->data, o, 1));
        // The socket for URLs went with the window.
        EXPECT_FALSE(fs::exists(run->data + "/rizare.socket"));
    }
}

// Logs in through the login flow of a run on `display` (at scale 1) as a person does
// (pressAsAPerson), looking at the window before each step: "I have an Account" on the start
// screen; once the form has slid in and stands, a click into each field and its text typed there
// once its cursor shows; and the form's Login pressed. Done once "Logging in..." shows over the
// form's fields (the login's request may wait behind others for the service, which answers none).
::testing::AssertionResult logInThroughTheWindow(const std::string& display, long pid,
                                                 const std::function<bool()>& ended) {
    using Area = XDisplayClient::Area;
    XDisplayClient x(display);
    if (!x.connected()) return ::testing::AssertionFailure() << "no X client on " << display;
    const WindowToPress window{display, {}, pid};
    XDisplayClient::WindowId rizare = 0;
    const auto pixels = [&](uint32_t colour, std::optional<Area> area = std::nullopt) -> size_t {
        rizare = x.windowTitled("Rizare");
        if (rizare == 0) return 0;
        return area ? x.pixelsOfColour(rizare, colour, *area) : x.pixelsOfColour(rizare, colour);
    };
    const auto onStartScreen = [&] { return pixels(kLoginButtonsColour) > 25000; };
    if (auto on = waitOnTheWindow(window, "the login flow", [&] { return onStartScreen() || ended(); });
        !on || ended())
        return on;
    // The form takes no click while it slides in, nor while the frame the window shows has it
    // sliding. It stands once the status bar shows over it: the start screen hides the bar, which
    // comes back as the slide ends, in the frame that shows the form in its place.
    const Area statusBar{0, 0, 320, 20};
    const auto formStands = [&] {
        return pixels(kLoginButtonsColour) == 0 && pixels(0xffffff) > 15000 &&
               pixels(0xffffff, statusBar) > 0;
    };
    if (auto took = pressAsAPerson(
            window, {"I have an Account", at(160, 354), [&] { return formStands() || ended(); }});
        !took || ended())
        return took;
    // A field takes the typing once its cursor shows in it, and what is typed there moves the
    // cursor past the text.
    constexpr uint32_t kCursorColour = 0x007aff;
    const auto typeInto = [&](const Area field, const std::string& name,
                              const std::string& text) -> ::testing::AssertionResult {
        const int cx = field.x + field.width / 2, cy = field.y + field.height / 2;
        if (auto took = pressAsAPerson(window, {"the " + name + " field", at(cx, cy),
                                                [&] { return pixels(kCursorColour, field) > 0 || ended(); }});
            !took || ended())
            return took;
        const std::optional<XDisplayClient::Point> before = x.centreOfColour(rizare, kCursorColour);
        if (!before) return ::testing::AssertionFailure() << "the cursor left the " << name << " field";
        std::string said;
        if (xdotool(display, {"type", text}, &said) != 0)
            return ::testing::AssertionFailure() << "xdotool: " << said;
        // Both texts are wider than 40 pixels.
        if (auto typed = testsupport::waitWithoutTurning(
                [&] {
                    const std::optional<XDisplayClient::Point> now = x.centreOfColour(rizare, kCursorColour);
                    return (now && now->x > before->x + 40 && now->y == before->y) || ended();
                },
                "the text typed into the " + name + " field");
            !typed)
            return typed << whyTheWindowWaits(window, "the text typed into the " + name + " field");
        return ::testing::AssertionSuccess();
    };
    if (auto typed = typeInto({20, 162, 280, 34}, "address", "anna@example.com"); !typed || ended())
        return typed;
    if (auto typed = typeInto({20, 228, 280, 34}, "password", "correct horse"); !typed || ended())
        return typed;
    const size_t fields = pixels(0xffffff);
    return pressAsAPerson(
        window, {"Login", at(246, 458), [&] { return pixels(0xffffff) + 3000 < fields || ended(); }});
}

// The display goes away while requests wait for a web service that takes them and never answers
// (a logged-in account's sync and notices at the launch, the service's settings, a login): the
// run's end is as orderly as without them, every time, whatever the requests' threads are doing.
// Runs side by side, each on a display of its own that is killed or whose forwarding is cut, in
// the count-down (logged in), in a set of the workout, or on "Logging in...".
TEST(DisplayLossProcess, ADisplayThatGoesAwayWhileRequestsWaitEndsTheRunInOrder) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    // Before the end was mended, about one run in eight crashed.
    constexpr int kRuns = 9;
    enum Moment { CountDown, InASet, LoggingIn };
    const auto moment = [](int run) { return static_cast<Moment>(run % 3); };
    const char* const momentNames[] = {"count-down", "set", "logging in"};
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    fakehttp::FakeHttpServer silent;
    fakehttp::Reply never = fakehttp::Reply::json(200, "{}");
    never.gate = std::make_shared<fakehttp::Gate>(); // never opened
    silent.route("*", "*", never);
    const std::string config = scratch / "silent.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(config, "{\"webservice\": {\"baseURL\": \"" +
                                                              silent.baseUrl() +
                                                              "/webapps/services\", \"appSecret\": \"S\"}}"));
    const Case cut{"cut", true, [](VirtualDisplay&, StoppingDisplay* f, const Rizare&) { f->cutOff(); }, 0};
    const Case killed{"killed", false,
                      [](VirtualDisplay& s, StoppingDisplay*, const Rizare&) { s.signal(SIGKILL); }, 0};
    std::vector<std::unique_ptr<LosingRun>> runs;
    for (int i = 0; i < kRuns; ++i) {
        auto run = std::make_unique<LosingRun>(i % 2 ? cut : killed);
        ASSERT_NO_FATAL_FAILURE(run->reach(run->c.forwarded));
        const std::string name = "run" + std::to_string(i);
        run->data = trained.copy(name);
        // The account's workout starts with the choice of its level: it is left in the
        // count-down, the others train with the service's settings asked for meanwhile.
        if (moment(i) == CountDown) {
            ASSERT_NO_FATAL_FAILURE(logInEarlier(run->data, ServiceKnowingAnna::anna()));
        }
        run->start(scratch, trained, name, {{"RIZARE_CONFIG", config}});
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> pressing;
    for (int i = 0; i < kRuns; ++i)
        pressing.emplace_back([&, &run = *runs[i], i] {
            const auto ended = [&] { return run.rizare->ended(); };
            if (moment(i) == LoggingIn)
                run.trained = logInThroughTheWindow(run.display, run.rizare->pid(), ended);
            else
                run.trained = trainInTheWindow(run.display, scratch / ("run" + std::to_string(i) + ".err"),
                                               run.rizare->pid(), ended, moment(i) == CountDown ? 0 : 3);
            if (run.trained) run.c.happens(run.server, run.forwarding.get(), *run.rizare);
        });
    for (std::thread& t : pressing)
        t.join();
    for (int i = 0; i < kRuns; ++i) {
        LosingRun& run = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i) + ", " + run.c.name + ", " + momentNames[moment(i)]);
        EXPECT_TRUE(run.trained);
        if (!run.trained) continue;
        EXPECT_TRUE(run.rizare->endsAsItWorks(30)) << "it still waits in \"" << run.rizare->waitingIn() << "\"";
        const Outcome o = run.rizare->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.err;
        EXPECT_NE(o.err.find(
                      "rizare: the X display \"" + run.display +
                      "\" went away; the run ends as when its window closes (a workout in progress is kept)"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("terminate called"), std::string::npos) << o.err;
        EXPECT_EQ(journalsIn(run.data), std::vector<std::string>{});
        // A workout in its count-down has no repetition to keep.
        EXPECT_EQ(storedWorkouts(run.data).size(), moment(i) == InASet ? 2u : 1u) << o.err;
    }
}

} // namespace
