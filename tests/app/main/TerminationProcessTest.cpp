// The application stopped from outside: SIGTERM or SIGINT in the middle of a workout keeps the
// workout as Stop & Save keeps it, leaves every store as one file, and ends the process by
// that signal, also while nobody reads its output (a run whose output nobody reads ends as
// usual without one); the next start finds the workout. In the window, under a virtual
// display, a signal ends the run the same way, and in the middle of a workout keeps it. Before
// the launch, while the start waits for something that does not come, a signal ends the run at
// once (a display that stops answering under the window: DisplayLossProcessTest.cpp). A
// terminal that closes under its shell, and signals that come together: TerminalProcessTest.cpp.
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"

#include "core/Descriptor.h"
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// The demonstration on `data`, held in the first set of the day, ten seconds into the workout
// (repetitions are counted, most of the day is still to go), where `signal` comes.
Outcome stoppedInTheFirstSet(const Scratch& scratch, const std::string& data, int signal, Start start) {
    start.stopAfter = {"-first-set.png"};
    Rizare stopped(scratch, "stopped",
                   {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "stopped"}, start);
    if (!stopped.comesToAStop()) {
        ADD_FAILURE() << "it did not come to the first set";
        return stopped.wait(5);
    }
    // Readers the test holds (Start::outputsToPipes) go first, as when a terminal closes.
    stopped.closeReaders();
    stopped.signal(signal);
    stopped.resume();
    // Within a few seconds. (Had the main thread not got to the signal, the process would end
    // all the same, but without the workout.)
    EXPECT_TRUE(stopped.endsWithin(20)) << "it still waits in \"" << stopped.waitingIn() << "\"";
    return stopped.wait();
}

TEST(TerminationProcess, ASignalInTheMiddleOfAWorkoutKeepsItAndLeavesOneFilePerStore) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Scratch scratch;
        const std::string data = scratch / "data";
        Outcome o = stoppedInTheFirstSet(scratch, data, signal, {});
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                       << o.out << o.err;
        EXPECT_EQ(o.out.find("day-done"), std::string::npos) << o.out;
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o));

        // The next start finds it and goes on as usual.
        Outcome next = run(scratch, "next",
                           {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "next"});
        EXPECT_TRUE(next.exited && next.status == 0) << next.out << next.err;
        EXPECT_NE(report(scratch / "next").find("workouts stored before the demonstration: 1"),
                  std::string::npos)
            << report(scratch / "next");
        EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
        EXPECT_EQ(storedWorkouts(data).size(), 2u);
    }
}

// Its standard output and error are pipes that were full before it started and that nobody
// reads: its lines wait for a reader, never the main thread, and the first signal is heard.
TEST(TerminationProcess, ASignalInTheMiddleOfAWorkoutWhoseOutputNobodyReadsKeepsItAndEndsTheRun) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Scratch scratch;
        const std::string data = scratch / "data";
        Outcome o = stoppedInTheFirstSet(scratch, data, signal, {.outputUnread = true, .errorsUnread = true});
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status;
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o));
    }
}

// Without a signal, a run whose output nobody reads does its work and ends as usual: at its
// end it waits for its output only until the output has taken nothing for a few seconds. (Its
// standard error goes to a file: a sanitizer's report at the exit is written straight to it,
// and would wait for a reader.)
TEST(TerminationProcess, ARunWhoseOutputNobodyReadsEndsWithItsWorkDone) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare unread(scratch, "unread",
                  {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
                  {.outputUnread = true});
    EXPECT_TRUE(unread.endsAsItWorks(120)) << "it still waits in \"" << unread.waitingIn() << "\"";
    Outcome o = unread.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.err;
    EXPECT_NE(report(scratch / "out").find("steps not run: none"), std::string::npos)
        << report(scratch / "out");
    EXPECT_EQ(storedWorkouts(data).size(), 1u);
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

// SIGHUP: the terminal that started the window closed.
TEST(TerminationProcess, InTheWindowASignalEndsTheRunWithItsStoresClosed) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        Scratch scratch;
        const std::string data = scratch / "data";
        Rizare window(scratch, "window", {"--data-dir", data},
                      {.environment = {{"DISPLAY", display.name()}, {"RIZARE_AUDIO", "recording"}},
                       .outputToPipe = true});
        // The window is open and the application launches right after this line.
        if (!window.readUntil("the motion sensors lie still")) {
            const Outcome early = window.wait();
            FAIL() << "no window on " << display.name() << ": exited " << early.exited << " status "
                   << early.status << "\n"
                   << early.out << early.err;
        }
        window.signal(signal);
        Outcome o = window.wait();
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                       << o.out << o.err;
        EXPECT_TRUE(fs::exists(data + "/Documents/rizare.sqlite"));
        EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
    }
}

// The terminal that started the run closes in the middle of a workout: its readers go away and
// SIGHUP comes. The workout is kept as a stop keeps it, and the run ends by SIGHUP.
TEST(TerminationProcess, ATerminalThatClosesInTheMiddleOfAWorkoutKeepsIt) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Outcome o = stoppedInTheFirstSet(scratch, data, SIGHUP, {.outputsToPipes = true});
    EXPECT_TRUE(o.endedBy(SIGHUP)) << "exited " << o.exited << " status " << o.status;
    ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o));
}

// The same in the window (WindowWorkout.h): SIGHUP comes after the third repetition was
// counted. The workout so far is kept after the demonstration's.
TEST(TerminationProcess, InTheWindowATerminalThatClosesInTheMiddleOfAWorkoutKeepsIt) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    const std::string data = trained.copy("data");
    Rizare window(scratch, "window", {"--scale=1", "--trace=" + trained.trace(), "--data-dir", data},
                  windowOn(display.name()));
    ASSERT_TRUE(trainInTheWindow(display.name(), scratch / "window.err", window.pid(), [&] { return window.ended(); }));

    window.signal(SIGHUP);
    const Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGHUP)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(data, o, 1));
}

// A signal that comes as the demonstration has run through, before the process has ended, ends
// it by that signal, whichever of its threads gets to the signal first: the status always says
// what ended the run. The runs go side by side; SIGINT, which lost that race now and then, three
// times.
TEST(TerminationProcess, ASignalAsTheDemonstrationEndsEndsTheRunByIt) {
    Scratch scratch;
    const int signals[] = {SIGINT, SIGINT, SIGINT, SIGHUP};
    std::vector<std::unique_ptr<Rizare>> runs;
    for (size_t i = 0; i < std::size(signals); ++i) {
        const std::string name = "end" + std::to_string(i);
        runs.push_back(std::make_unique<Rizare>(
            scratch, name, std::vector<std::string>{"--headless", "--scale=1", "--output", scratch / name},
            Start{.stopAfter = {"the demonstration ran through"}}));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(runs[i]->comesToAStop()) << runs[i]->wait(5).err;
        runs[i]->signal(signals[i]);
        runs[i]->resume();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const Outcome o = runs[i]->wait();
        EXPECT_TRUE(o.endedBy(signals[i]))
            << "signal " << signals[i] << ": exited " << o.exited << " status " << o.status << "\n"
            << o.err;
        const std::string data = scratch / ("end" + std::to_string(i) + "/data");
        EXPECT_EQ(storedWorkouts(data).size(), 1u);
        EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
    }
}

// The demonstration's start, past a configuration file that is a FIFO (passed over without
// waiting for a writer), with an output nobody reads: a signal as it comes to the launch ends
// the run by that signal within moments, whether the launch had begun or not (nothing is kept
// then, or the stores are closed), although the lines it holds are never written.
TEST(TerminationProcess, ASignalAsTheRunStartsEndsItWhileNobodyReadsItsOutput) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Scratch scratch;
        const std::string fifo = scratch / "config.json";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Rizare held(scratch, "held", {"--headless", "--scale=1", "--output", scratch / "out"},
                    {.environment = {{"RIZARE_CONFIG", fifo}},
                     .outputUnread = true,
                     .stopAfter = {"rizare: demonstration on the manual clock"}});
        ASSERT_TRUE(held.comesToAStop()) << held.wait(5).err;
        held.signal(signal);
        held.resume();
        EXPECT_TRUE(held.endsWithin(20)) << "it still waits in \"" << held.waitingIn() << "\"";
        Outcome o = held.wait();
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find("Config: ignoring " + fifo + ": it is not a regular file"), std::string::npos)
            << o.err;
        EXPECT_EQ(journalsIn(scratch / "out/data"), std::vector<std::string>{});
    }
}

// A display that takes the connection and never answers holds the window's start in the X
// library; a signal ends the run there, before anything is launched.
TEST(TerminationProcess, ASignalWhileTheDisplayDoesNotAnswerEndsTheRun) {
    // An X display of this machine over TCP (port 6000 and its number) that says nothing.
    core::Descriptor silent(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(silent);
    int number = 100;
    for (; number < 200; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        if (::bind(silent.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_LT(number, 200) << "no free port for the display";
    ASSERT_EQ(::listen(silent.get(), 4), 0);
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare window(scratch, "window", {"--data-dir", data}, windowOn("127.0.0.1:" + std::to_string(number)));
    pollfd connecting{silent.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&connecting, 1, 120 * 1000), 1) << "rizare did not connect to the display";
    const core::Descriptor connection(::accept4(silent.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(connection);

    window.signal(SIGTERM);
    EXPECT_TRUE(window.endsAsItWorks(60)) << "it still waits in \"" << window.waitingIn() << "\"";
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    EXPECT_FALSE(fs::exists(data + "/Documents/rizare.sqlite"));
}

} // namespace
