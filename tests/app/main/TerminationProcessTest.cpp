// The application stopped from outside: SIGTERM or SIGINT in the middle of a workout keeps the
// workout as Stop & Save keeps it, leaves every store as one file, and ends the process by
// that signal; the next start finds the workout. In the window, under a virtual display, a
// signal ends the run the same way.
#include "RizareProcess.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <string>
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
                       {.outputToPipe = true});
        // The picture of the first set, ten seconds into the workout: repetitions are counted.
        // The child waits at its next line at the latest (a minute later, with most of the day
        // to go), and the signal comes.
        ASSERT_TRUE(stopped.readUntil("-first-set.png"));
        stopped.holdAtNextLine();
        stopped.signal(signal);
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

} // namespace
