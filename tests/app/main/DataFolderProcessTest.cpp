// The data folder from outside: a second run on a folder in use says which folder and which
// process and stops; a run that was killed leaves no lock behind; a store that the disk cannot
// take stops the run with the folder's status, never a demonstration into nothing; a link or
// a folder in the place of one of its files is named, and never written through.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>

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

// A link, a folder or a FIFO in the place of a file the application writes in its data folder
// (its lock, its analytics records, its secrets): the run stops with status 1 and names that
// file and why, and a file a link points at is left as it was.
TEST(DataFolderProcess, AFileOfTheFolderThatIsNoRegularFileStopsTheRunAndIsNamed) {
    struct Case {
        const char* name;
        const char* file; // below the data folder
        enum { LinkToUsersFile, Folder, Fifo } kind;
        const char* reason;
    } cases[] = {
        {"lock linked to a user's file", "rizare.lock", Case::LinkToUsersFile,
         "it is a symbolic link, which is not followed"},
        {"lock that is a folder", "rizare.lock", Case::Folder, "it is a directory"},
        {"lock that is a FIFO", "rizare.lock", Case::Fifo, "it is not a regular file"},
        {"analytics records linked to a user's file", "Library/Application Support/analytics.jsonl",
         Case::LinkToUsersFile, "it is a symbolic link, which is not followed"},
        {"secrets linked to a user's file", "Library/secrets.json", Case::LinkToUsersFile,
         "it is a symbolic link, which is not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const std::string data = scratch / "data";
        const std::string file = data + "/" + c.file;
        const std::string usersFile = scratch / "letter.txt";
        const std::string letter = "Dear Ann,\nthe only copy of this letter.\n";
        ASSERT_TRUE(core::FileSystem::writeAtomically(usersFile, letter, 0644));
        ASSERT_TRUE(core::FileSystem::createDirectories(fs::path(file).parent_path()));
        switch (c.kind) {
        case Case::LinkToUsersFile:
            fs::create_symlink(usersFile, file);
            break;
        case Case::Folder:
            ASSERT_TRUE(core::FileSystem::createDirectories(file));
            break;
        case Case::Fifo:
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            break;
        }

        Outcome o = run(scratch, "refused", {"--headless", "--data-dir", data, "--output", scratch / "out"});
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        EXPECT_NE(
            o.err.find("rizare: the data folder " + data + " cannot be used: " + file + ": " + c.reason),
            std::string::npos)
            << o.err;
        EXPECT_EQ(core::FileSystem::readFile(usersFile), letter);
        EXPECT_EQ(fs::symlink_status(file).type(), c.kind == Case::LinkToUsersFile ? fs::file_type::symlink
                                                   : c.kind == Case::Folder        ? fs::file_type::directory
                                                                                   : fs::file_type::fifo);
        EXPECT_FALSE(fs::exists(scratch / "out/report.txt"));
    }
}

} // namespace
