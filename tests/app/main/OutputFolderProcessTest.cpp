// The demonstration's output folder as someone else may have prepared it: its pictures, its
// report and its day's trace are made new there, never written through a link or onto
// anything but a regular file, and its own data folder there is never a link.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kLinkReason[] = "it is a symbolic link, which is not followed";

// A link to a file outside the folder, a link that leads nowhere (its target would be made
// outside), a FIFO (which would hold the run), each in the place of a file of the run: each
// is named with why, left as it is, and the run ends with status 1. A second name of a file
// outside (a hard link) is replaced by a new file, and the file outside keeps its bytes.
TEST(OutputFolderProcess, AFileOfTheRunThatIsNoRegularFileIsNamedAndNotWrittenThrough) {
    Scratch scratch;
    const std::string letter = "Dear Ann,\nthe only copy of this letter.\n";
    const std::string victim = scratch / "victim.txt";
    const std::string secondName = scratch / "second-name.txt";
    ASSERT_TRUE(core::FileSystem::writeAtomically(victim, letter));
    ASSERT_TRUE(core::FileSystem::writeAtomically(secondName, letter));

    enum class Kind { LinkToVictim, LinkToNowhere, Fifo, HardLink };
    struct Planted {
        const char* name;
        Kind kind;
    };
    // Two runs side by side: report.txt is either link.
    const std::vector<std::vector<Planted>> runs = {
        {{"report.txt", Kind::LinkToVictim},
         {"01-start-up.png", Kind::LinkToVictim},
         {"02-login.png", Kind::Fifo}},
        {{"report.txt", Kind::LinkToNowhere},
         {"day.trace", Kind::LinkToNowhere},
         {"03-terms.png", Kind::HardLink}},
    };
    std::vector<std::unique_ptr<Rizare>> started;
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string out = scratch / ("out" + std::to_string(i));
        fs::create_directory(out);
        for (const Planted& planted : runs[i]) {
            const std::string path = out + "/" + planted.name;
            switch (planted.kind) {
            case Kind::LinkToVictim:
                fs::create_symlink("../victim.txt", path);
                break;
            case Kind::LinkToNowhere:
                fs::create_symlink("../made-outside-" + std::string(planted.name), path);
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Kind::HardLink:
                fs::create_hard_link(secondName, path);
                break;
            }
        }
        started.push_back(
            std::make_unique<Rizare>(scratch, "run" + std::to_string(i),
                                     std::vector<std::string>{"--headless", "--scale=1", "--output", out}));
    }

    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const std::string out = scratch / ("out" + std::to_string(i));
        Outcome o = started[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.out << o.err;
        for (const Planted& planted : runs[i]) {
            SCOPED_TRACE(planted.name);
            const std::string path = out + "/" + planted.name;
            const std::string refusal =
                "rizare: the output folder " + out + " cannot be used: " + path + ": ";
            switch (planted.kind) {
            case Kind::LinkToVictim:
            case Kind::LinkToNowhere:
                EXPECT_NE(o.err.find(refusal + kLinkReason), std::string::npos) << o.err;
                EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::symlink);
                EXPECT_FALSE(fs::exists(scratch / ("made-outside-" + std::string(planted.name))));
                break;
            case Kind::Fifo:
                EXPECT_NE(o.err.find(refusal + "it is not a regular file"), std::string::npos) << o.err;
                EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
                break;
            case Kind::HardLink:
                EXPECT_EQ(o.err.find(path), std::string::npos) << o.err;
                EXPECT_EQ(fs::hard_link_count(path), 1u);
                EXPECT_NE(core::FileSystem::readFile(path), letter);
                break;
            }
        }
        // The other files of the run are there, and the last line says why the status.
        EXPECT_TRUE(fs::is_regular_file(out + "/04-workout-tab.png"));
        EXPECT_NE(
            o.err.find("rizare: the demonstration ran through, but not every file of it was written into " +
                       out),
            std::string::npos)
            << o.err;
    }
    EXPECT_EQ(core::FileSystem::readFile(victim), letter);
    EXPECT_EQ(core::FileSystem::readFile(secondName), letter);
}

// The demonstration's own data folder is made in the output folder: a link there to a folder
// elsewhere is refused, and that folder stays as it was.
TEST(OutputFolderProcess, ADataFolderThatIsALinkInTheOutputFolderIsRefused) {
    Scratch scratch;
    const std::string out = scratch / "out";
    const std::string elsewhere = scratch / "elsewhere";
    fs::create_directory(out);
    fs::create_directory(elsewhere);
    fs::create_directory_symlink("../elsewhere", out + "/data");

    Outcome o = run(scratch, "linked", {"--headless", "--scale=1", "--output", out});
    EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.out << o.err;
    EXPECT_NE(o.err.find("rizare: the data folder " + out + "/data cannot be used: " + out +
                         "/data: " + kLinkReason),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(fs::symlink_status(out + "/data").type(), fs::file_type::symlink);
    EXPECT_FALSE(fs::exists(out + "/report.txt"));
}

} // namespace
