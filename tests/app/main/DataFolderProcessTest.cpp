// The data folder from outside: a second run on a folder in use says which folder and which
// process and stops; a run that was killed leaves no lock behind; a store that the disk cannot
// take stops the run with the folder's status, never a demonstration into nothing; a link or
// a folder in the place of one of its files or folders, a second name (a hard link) of a file
// it writes in place, or a file too large to read is named, and never written through or read.
#include "RizareProcess.h"

#include "support/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace rizaretest;

constexpr char kLinkReason[] = "it is a symbolic link, which is not followed";

using testsupport::folderSnapshot;

// A folder of the user's, as the application might take it for its own: preferences of the
// same name, a secret file that others may read, a letter.
void fillUsersFolder(const std::string& folder) {
    ASSERT_TRUE(
        core::FileSystem::writeAtomically(folder + "/letter.txt", "Dear Ann,\nthe only copy.\n", 0644));
    ASSERT_TRUE(core::FileSystem::writeAtomically(folder + "/Preferences/com.zelvor.rizare.json",
                                                  "{\"the user's\": true}", 0644));
    ASSERT_TRUE(core::FileSystem::writeAtomically(folder + "/secrets.json", "{\"mine\": \"x\"}", 0644));
    ASSERT_TRUE(core::FileSystem::writeAtomically(folder + "/Application Support/analytics.jsonl", "", 0644));
}

TEST(DataFolderProcess, ASecondRunOnAFolderInUseSaysWhoHasItAndAKilledRunLeavesNoLock) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare first(scratch, "first",
                 {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "first"},
                 {.stopAfter = {"rizare: demonstration on the manual clock"}});
    // The first run keeps the folder while it holds there.
    ASSERT_TRUE(first.comesToAStop()) << first.wait(5).err;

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

// A folder the application keeps in the data folder that is a link to a folder of the user's
// (or a store that is a link to a file of his): the run stops with status 1 and names it, and
// nothing is made, changed or removed where the link points.
TEST(DataFolderProcess, AFolderOrStoreOfTheDataFolderThatIsALinkStopsTheRunAndIsLeftAlone) {
    struct Case {
        const char* name;
        const char* link; // below the data folder
        bool toFile;
    } cases[] = {
        {"Library", "Library", false},
        {"preferences", "Library/Preferences", false},
        {"application support", "Library/Application Support", false},
        {"documents", "Documents", false},
        {"voices", "Documents/vfb", false},
        {"one voice", "Documents/vfb/de2", false},
        {"mail", "Mail", false},
        {"crash reports", "Library/Application Support/CrashReports", false},
        {"stores", "Library/Application Support/Rizare", false},
        {"store", "Documents/rizare.sqlite", true},
        {"store journal", "Documents/rizare.sqlite-wal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const std::string data = scratch / "data";
        const std::string users = scratch / "users";
        ASSERT_NO_FATAL_FAILURE(fillUsersFolder(users));
        const std::string link = data + "/" + c.link;
        ASSERT_TRUE(core::FileSystem::createDirectories(fs::path(link).parent_path()));
        fs::create_symlink(c.toFile ? users + "/letter.txt" : users, link);
        const auto before = folderSnapshot(users);

        Outcome o = run(scratch, "refused", {"--headless", "--data-dir", data, "--output", scratch / "out"});
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        EXPECT_NE(
            o.err.find("rizare: the data folder " + data + " cannot be used: " + link + ": " + kLinkReason),
            std::string::npos)
            << o.err;
        EXPECT_EQ(folderSnapshot(users), before);
        EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
        EXPECT_FALSE(fs::exists(scratch / "out/report.txt"));
    }
}

// Folders swapped for links to the user's folders while the application runs (after its
// start-up checks, before it launches): nothing is written, changed or removed there either.
TEST(DataFolderProcess, FoldersSwappedForLinksWhileTheApplicationRunsLeadNowhere) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string users = scratch / "users";
    ASSERT_NO_FATAL_FAILURE(fillUsersFolder(users + "/Library"));
    ASSERT_NO_FATAL_FAILURE(fillUsersFolder(users + "/Documents"));
    const auto before = folderSnapshot(users);
    Rizare rizare(scratch, "swapped",
                  {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
                  {.stopAfter = {"step: launch"}});
    // The run holds past its start-up checks, before the launch.
    ASSERT_TRUE(rizare.comesToAStop()) << rizare.wait(5).err;
    for (const char* folder : {"Library", "Documents"}) {
        fs::rename(data + "/" + folder, data + "/" + folder + ".moved");
        fs::create_symlink(users + "/" + folder, data + "/" + folder);
    }
    rizare.resume();

    Outcome o = rizare.wait();
    ASSERT_TRUE(o.exited) << "ended by signal " << o.status << o.err;
    // Without its store the run cannot go on.
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.err.find(data + "/Documents: " + kLinkReason), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(data + "/Library: " + kLinkReason), std::string::npos) << o.err;
    EXPECT_EQ(folderSnapshot(users), before);
}

// A file the application writes where it is (its lock, its analytics records, its secrets, a
// store) that has a second name elsewhere (a hard link to a file of the user's): the run stops
// with status 1 and names it, and the user's file keeps its bytes and its mode.
TEST(DataFolderProcess, AFileWrittenInPlaceThatIsAHardLinkStopsTheRunAndIsLeftAlone) {
    for (const char* file : {"rizare.lock", "Library/Application Support/analytics.jsonl",
                             "Library/secrets.json", "Documents/rizare.sqlite"}) {
        SCOPED_TRACE(file);
        Scratch scratch;
        const std::string data = scratch / "data";
        const std::string usersFile = scratch / "letter.txt";
        ASSERT_TRUE(
            core::FileSystem::writeAtomically(usersFile, "{\"Dear Ann\": \"the only copy\"}\n", 0644));
        const std::string path = data + "/" + file;
        ASSERT_TRUE(core::FileSystem::createDirectories(fs::path(path).parent_path()));
        ASSERT_EQ(::link(usersFile.c_str(), path.c_str()), 0);
        struct stat was {};
        ::stat(usersFile.c_str(), &was);

        Outcome o = run(scratch, "refused", {"--headless", "--data-dir", data, "--output", scratch / "out"});
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        EXPECT_NE(o.err.find("rizare: the data folder " + data + " cannot be used: " + path +
                             ": it has more than one hard link, which is not written through"),
                  std::string::npos)
            << o.err;
        struct stat now {};
        ::stat(usersFile.c_str(), &now);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_size, was.st_size);
        EXPECT_EQ(core::FileSystem::readFile(usersFile), "{\"Dear Ann\": \"the only copy\"}\n");
        EXPECT_FALSE(fs::exists(scratch / "out/report.txt"));
    }
}

// A file the application reads whole that is far too large (a sparse file of 64 GiB): named
// with its size and the limit, never read, and the run stops with status 1; under a memory
// limit no allocation could hold it.
TEST(DataFolderProcess, AFileTooLargeToReadStopsTheRunAndIsNeverRead) {
    constexpr off_t kHuge = off_t(64) << 30;
    struct Case {
        const char* file;
        uint64_t limit;
    } cases[] = {
        {"Library/Preferences/com.zelvor.rizare.json", 16 << 20},
        {"Library/secrets.json", 1 << 20},
        {"Library/Application Support/LocalNotifications.json", 16 << 20},
        {"Library/Application Support/analytics.jsonl", 16 << 20},
        {"Library/Application Support/analytics.jsonl.waiting", 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scratch scratch;
        const std::string data = scratch / "data";
        const std::string path = data + "/" + c.file;
        ASSERT_TRUE(core::FileSystem::writeAtomically(path, "{", 0600));
        ASSERT_EQ(::truncate(path.c_str(), kHuge), 0);

        Outcome o = run(scratch, "refused", {"--headless", "--data-dir", data, "--output", scratch / "out"},
                        {.addressSpaceLimit = rlim_t(3) << 30});
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status << o.err;
        EXPECT_EQ(o.status, 1) << o.out << o.err;
        EXPECT_NE(o.err.find("rizare: the data folder " + data + " cannot be used: " + path +
                             ": it is too large (" + std::to_string(kHuge) + " bytes, at most " +
                             std::to_string(c.limit) + ")"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(kHuge));
    }
}

// A crash report of an earlier run that is far too large is named and not read; the run goes
// on, and the report is moved aside as the others are.
TEST(DataFolderProcess, ACrashReportTooLargeToReadIsNamedAndTheRunGoesOn) {
    constexpr off_t kHuge = off_t(64) << 30;
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string reports = data + "/Library/Application Support/CrashReports";
    const std::string report = reports + "/crash-1700000000-4242.crash";
    ASSERT_TRUE(core::FileSystem::writeAtomically(report, "Crash report\n", 0600));
    ASSERT_EQ(::truncate(report.c_str(), kHuge), 0);

    Outcome o =
        run(scratch, "huge", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "out"},
            {.addressSpaceLimit = rlim_t(3) << 30});
    ASSERT_TRUE(o.exited) << "ended by signal " << o.status << o.err;
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.err.find("the report " + report + " is not read: it is too large (" + std::to_string(kHuge) +
                         " bytes, at most 1048576)"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(fs::file_size(reports + "/Submitted/crash-1700000000-4242.crash"),
              static_cast<uintmax_t>(kHuge));
}

} // namespace
