// The data folder from outside: a second run on a folder in use says which folder and which
// process and stops; a run that was killed leaves no lock behind; a store that the disk cannot
// take stops the run with the folder's status, never a demonstration into nothing.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using namespace rizaretest;

TEST(DataFolderProcess, ASecondRunOnAFolderInUseSaysWhoHasItAndAKilledRunLeavesNoLock) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare first(scratch, "first",
                 {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "first"},
                 {.outputToPipe = true});
    ASSERT_TRUE(first.readUntil("rizare: demonstration on the manual clock"));
    // The first run keeps the folder while it waits at its next line.
    first.holdAtNextLine();

    Outcome second =
        run(scratch, "second", {"--headless", "--data-dir", data, "--output", scratch / "second"});
    EXPECT_TRUE(second.exited && second.status == 1) << second.out << second.err;
    EXPECT_NE(second.err.find("rizare: the data folder " + data + " is in use by rizare in process " +
                              std::to_string(first.pid())),
              std::string::npos)
        << second.err;
    EXPECT_FALSE(fs::exists(scratch / "second/report.txt"));

    // The first run dies without a word; the folder is free for the next.
    first.signal(SIGKILL);
    EXPECT_TRUE(first.wait().endedBy(SIGKILL));
    Outcome third =
        run(scratch, "third", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "third"});
    EXPECT_TRUE(third.exited && third.status == 0) << third.out << third.err;
}

TEST(DataFolderProcess, AStoreTheDiskCannotTakeStopsTheRunAsAnUnusableFolderDoes) {
    Scratch scratch;
    const std::string data = scratch / "data";
    // No file of the child may grow past 16 KiB: the packaged store does not fit.
    Outcome o =
        run(scratch, "tiny", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "tiny"},
            {.fileSizeLimit = 16 * 1024});
    ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.err.find("rizare: the data folder " + data + " cannot be used: " + data +
                         "/Documents: File too large"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(data + "/Documents/rizare.sqlite"));
}

} // namespace
