// The application stopped from outside: SIGTERM or SIGINT in the middle of a workout keeps the
// workout as Stop & Save keeps it, leaves every store as one file, and ends the process by
// that signal; the next start finds the workout. In the window, under a virtual display, a
// signal ends the run the same way. Before the launch, while the start waits for something
// that does not come, a signal ends the run at once.
#include "RizareProcess.h"
#include "VirtualDisplay.h"

#include "core/Descriptor.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// The stored workouts of the application store in `data`: their repetitions and the total of
// the plan day each trained.
std::vector<std::pair<int, int>> storedWorkouts(const std::string& data) {
    std::vector<std::pair<int, int>> found;
    sqlite3* db = nullptr;
    // Read as a file that nobody changes: a reader of a WAL store would leave journal files.
    const std::string uri = "file:" + data + "/Documents/rizare.sqlite?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT w.\"totalRepetitions\", d.\"total\" FROM \"RizareWorkoutEntity\" w LEFT "
                "JOIN \"TrainingsDayEntity\" d ON d.st_pk = w.\"trainingsDay\"",
                -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                found.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return found;
}

TEST(TerminationProcess, ASignalInTheMiddleOfAWorkoutKeepsItAndLeavesOneFilePerStore) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Scratch scratch;
        const std::string data = scratch / "data";
        Rizare stopped(scratch, "stopped",
                       {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "stopped"},
                       {.stopAfter = {"-first-set.png"}});
        // The picture of the first set, ten seconds into the workout: repetitions are counted,
        // most of the day is still to go. The child holds there, and the signal comes.
        ASSERT_TRUE(stopped.comesToAStop()) << stopped.wait(5).err;
        stopped.signal(signal);
        stopped.resume();
        Outcome o = stopped.wait();
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                       << o.out << o.err;
        EXPECT_EQ(o.out.find("day-done"), std::string::npos) << o.out;
        EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
        // The day's workout, as far as it went.
        auto workouts = storedWorkouts(data);
        ASSERT_EQ(workouts.size(), 1u) << o.out << o.err;
        EXPECT_GE(workouts[0].first, 1);
        EXPECT_LT(workouts[0].first, workouts[0].second);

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

TEST(TerminationProcess, InTheWindowASignalEndsTheRunWithItsStoresClosed) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty());
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare window(
        scratch, "window", {"--data-dir", data},
        {.environment = {{"DISPLAY", display.name()}, {"RIZARE_AUDIO", "recording"}}, .outputToPipe = true});
    // The window is open and the application launches right after this line.
    if (!window.readUntil("the motion sensors lie still")) {
        Outcome early = window.wait();
        FAIL() << "no window on " << display.name() << ": exited " << early.exited << " status "
               << early.status << "\n"
               << early.out << early.err;
    }
    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n"
                                    << o.out << o.err;
    EXPECT_TRUE(fs::exists(data + "/Documents/rizare.sqlite"));
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

// The demonstration waits to print its first line into an output that nobody reads: it got
// there past a configuration file that is a FIFO, which it passed over without waiting for a
// writer. Nothing is launched yet, and a signal ends the run where it waits.
TEST(TerminationProcess, ASignalWhileTheStartWaitsForItsOutputEndsTheRunAtOnce) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Scratch scratch;
        const std::string fifo = scratch / "config.json";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Rizare held(scratch, "held", {"--headless", "--scale=1", "--output", scratch / "out"},
                    {.environment = {{"RIZARE_CONFIG", fifo}}, .outputHeldFromTheStart = true});
        ASSERT_TRUE(held.comesToWaitIn("pipe_write", 120)) << "it waits in \"" << held.waitingIn() << "\"";
        held.signal(signal);
        // Its output stays unread: the run ends where it waits, or not at all.
        EXPECT_TRUE(held.endsWithin(60)) << "it still waits in \"" << held.waitingIn() << "\"";
        Outcome o = held.wait();
        EXPECT_TRUE(o.endedBy(signal)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find("Config: ignoring " + fifo + ": it is not a regular file"), std::string::npos)
            << o.err;
        EXPECT_FALSE(fs::exists(scratch / "out/data/Documents/rizare.sqlite"));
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
    EXPECT_TRUE(window.endsWithin(60)) << "it still waits in \"" << window.waitingIn() << "\"";
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    EXPECT_FALSE(fs::exists(data + "/Documents/rizare.sqlite"));
}

} // namespace
