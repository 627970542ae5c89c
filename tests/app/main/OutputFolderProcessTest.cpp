// The demonstration's output folder as someone else may have prepared it: its pictures, its
// report and its day's trace are made new there, never written through a link or onto
// anything but a regular file, and its own data folder there is never a link. Run again into
// the same folder, it starts anew: what an earlier run wrote there goes, and only that.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <set>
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

// The pictures in `folder`, by name.
std::set<std::string> picturesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

// The pictures a run's report names ("  picture 07-summary.png").
std::set<std::string> picturesOfTheReport(const std::string& text) {
    std::set<std::string> names;
    const std::regex picture(R"(  picture (\S+\.png))");
    for (std::sregex_iterator m(text.begin(), text.end(), picture), end; m != end; ++m)
        names.insert((*m)[1]);
    return names;
}

// The README's command run again into the folder of an earlier run (one that trained a longer
// day, whose pictures went further): it trains the first day of a first launch again, and the
// folder holds the pictures of this run alone, beside the user's own files, which stay.
TEST(OutputFolderProcess, ARunIntoTheFolderOfAnEarlierOneStartsAnewAndLeavesTheOtherFilesThere) {
    Scratch scratch;
    const std::string out = scratch / "out";
    const std::vector<std::string> args = {"--headless", "--scale=1", "--output", out};
    const Outcome first = run(scratch, "first", args);
    ASSERT_TRUE(first.exited && first.status == 0) << first.out << first.err;
    ASSERT_NE(report(out).find("level 1, day 1:"), std::string::npos) << report(out);
    // What a longer run left besides, and the user's own files.
    const std::vector<std::string> earlier = {"25-minute-12.png", "31-history.png"};
    const std::vector<std::string> own = {"notes.txt", "01-holiday.png", "report.txt.old", "data-notes"};
    for (const std::string& name : earlier)
        ASSERT_TRUE(core::FileSystem::writeAtomically(out + "/" + name, "an earlier run's"));
    for (const std::string& name : own)
        ASSERT_TRUE(core::FileSystem::writeAtomically(out + "/" + name, "the user's"));

    const Outcome again = run(scratch, "again", args);
    EXPECT_TRUE(again.exited && again.status == 0) << again.out << again.err;
    const std::string text = report(out);
    EXPECT_NE(text.find("level 1, day 1:"), std::string::npos) << text;
    EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
    EXPECT_NE(again.out.find("rizare: the files of an earlier demonstration in " + out + " are removed"),
              std::string::npos)
        << again.out;
    std::set<std::string> expected = picturesOfTheReport(text);
    ASSERT_FALSE(expected.empty()) << text;
    expected.insert("01-holiday.png");
    EXPECT_EQ(picturesIn(out), expected);
    for (const std::string& name : own)
        EXPECT_EQ(core::FileSystem::readFile(out + "/" + name), "the user's") << name;
    EXPECT_TRUE(fs::is_regular_file(out + "/day.trace"));
}

// A folder named data there that no demonstration made is left as it is, and the run ends
// before it writes anything; a demonstration that still runs in a folder keeps its files while
// another one is refused there.
TEST(OutputFolderProcess, NeitherAForeignDataFolderNorARunningDemonstrationsFilesAreRemoved) {
    Scratch scratch;
    const std::string foreign = scratch / "foreign";
    fs::create_directories(foreign + "/data");
    ASSERT_TRUE(core::FileSystem::writeAtomically(foreign + "/data/measurements.csv", "1,2,3\n"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(foreign + "/02-login.png", "an earlier run's"));
    const Outcome refused = run(scratch, "foreign", {"--headless", "--scale=1", "--output", foreign});
    EXPECT_TRUE(refused.exited && refused.status == 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("rizare: the output folder " + foreign + " cannot be used: " + foreign +
                               "/data: it holds files of its own"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(core::FileSystem::readFile(foreign + "/data/measurements.csv"), "1,2,3\n");
    // Nothing was made in it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(foreign + "/data"), fs::directory_iterator()), 1);
    EXPECT_EQ(core::FileSystem::readFile(foreign + "/02-login.png"), "an earlier run's");

    const std::string shared = scratch / "shared";
    const std::vector<std::string> args = {"--headless", "--scale=1", "--output", shared};
    Rizare held(scratch, "held", args, {.stopAfter = {"-workout-tab.png"}});
    ASSERT_TRUE(held.comesToAStop()) << held.wait(5).err;
    const std::set<std::string> heldPictures = picturesIn(shared);
    ASSERT_FALSE(heldPictures.empty());
    const Outcome second = run(scratch, "second", args);
    EXPECT_TRUE(second.exited && second.status == 1) << second.out << second.err;
    EXPECT_NE(second.err.find("is in use by rizare in process"), std::string::npos) << second.err;
    EXPECT_EQ(picturesIn(shared), heldPictures);
    held.resume();
    const Outcome heldOutcome = held.wait();
    EXPECT_TRUE(heldOutcome.exited && heldOutcome.status == 0) << heldOutcome.out << heldOutcome.err;
    EXPECT_EQ(picturesIn(shared), picturesOfTheReport(report(shared)));
}

} // namespace
