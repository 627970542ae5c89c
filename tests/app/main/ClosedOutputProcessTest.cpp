// A reader that goes away is one that does not read: with its standard output and error pipes
// whose readers are gone from the start (`rizare ... | head -1`), or go away in the middle of a
// workout, the run does its work, keeps it, and ends with the status it would have had.
#include "RizareProcess.h"
#include "StoredWorkouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rizaretest;

TEST(ClosedOutputProcess, ReadersGoneFromTheStartLeaveTheRunToItsWork) {
    Scratch scratch;
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"--no-such-option"}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome o = run(scratch, "option", c.args, Start{.readersGone = true});
        EXPECT_TRUE(o.exited && o.status == c.status) << "exited " << o.exited << " status " << o.status;
    }

    const std::string data = scratch / "data";
    const Outcome o =
        run(scratch, "demo", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
            Start{.readersGone = true});
    EXPECT_TRUE(o.exited && o.status == 0) << "exited " << o.exited << " status " << o.status;
    EXPECT_NE(report(scratch / "out").find("steps not run: none"), std::string::npos)
        << report(scratch / "out");
    EXPECT_EQ(storedWorkouts(data).size(), 1u);
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

// Held in the first set, with lines of the run still in the pipes, the readers go away: the
// writes after that fail, and the run trains the day to its end and stores it.
TEST(ClosedOutputProcess, ReadersThatGoAwayInTheMiddleOfAWorkoutLeaveTheRunToItsWork) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare held(scratch, "held", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
                {.outputsToPipes = true, .stopAfter = {"-first-set.png"}});
    ASSERT_TRUE(held.comesToAStop()) << "it did not come to the first set";
    held.closeReaders();
    held.resume();
    const Outcome o = held.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << "exited " << o.exited << " status " << o.status;
    EXPECT_NE(report(scratch / "out").find("steps not run: none"), std::string::npos)
        << report(scratch / "out");
    const auto workouts = storedWorkouts(data);
    ASSERT_EQ(workouts.size(), 1u);
    EXPECT_EQ(workouts[0].first, workouts[0].second);
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

} // namespace
