// The demonstration's output folder as someone else may have prepared it: its pictures, its
// report and its day's trace are made new there, never written through a link or onto
// anything but a regular file, and its own data folder there is never a link. Run again into
// the same folder, it starts anew: what an earlier run wrote there goes, and only that. A
// folder that another demonstration is writing, or that holds the user's own files by the
// names of a run's, is refused and left as it is.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kLinkReason[] = "it is a symbolic link, which is not followed";
// The lock that every run holds on its output folder and leaves there.
constexpr char kLockName[] = "demonstration.lock";

// A link to a file outside the folder, a link that leads nowhere (its target would be made
// outside), a FIFO (which would hold the run), each in the place of a file of the run: each
// is named with why, left as it is, and the run ends with status 1. In a folder that an
// earlier demonstration wrote, a second name of a file outside (a hard link) is replaced by a
// new file, and the file outside keeps its bytes.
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
    // Two runs side by side: report.txt is either link. The second folder is an earlier
    // demonstration's (it holds its lock).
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
        if (i == 1) {
            ASSERT_TRUE(core::FileSystem::writeAtomically(out + "/" + kLockName, ""));
        }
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

// The entries at the top of `folder` by name, each regular file with its size and a hash of
// its bytes (short enough to be shown when a test fails).
std::map<std::string, std::string> entriesOf(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string seen = "not a regular file";
        if (entry.is_regular_file() && !entry.is_symlink()) {
            const std::string bytes = core::FileSystem::readFile(entry.path()).value_or("");
            seen = std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>{}(bytes));
        }
        entries[entry.path().filename().string()] = seen;
    }
    return entries;
}

// A folder named data there that no demonstration made is left as it is, and the run ends
// before it makes or writes anything.
TEST(OutputFolderProcess, AForeignDataFolderIsNotRemoved) {
    Scratch scratch;
    const std::string foreign = scratch / "foreign";
    fs::create_directories(foreign + "/data");
    ASSERT_TRUE(core::FileSystem::writeAtomically(foreign + "/data/measurements.csv", "1,2,3\n"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(foreign + "/02-login.png", "an earlier run's"));
    const auto before = entriesOf(foreign);
    const Outcome refused = run(scratch, "foreign", {"--headless", "--scale=1", "--output", foreign});
    EXPECT_TRUE(refused.exited && refused.status == 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("rizare: the output folder " + foreign + " cannot be used: " + foreign +
                               "/data: it holds files of its own"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(core::FileSystem::readFile(foreign + "/data/measurements.csv"), "1,2,3\n");
    // Nothing was made in it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(foreign + "/data"), fs::directory_iterator()), 1);
    EXPECT_EQ(entriesOf(foreign), before);
}

// A file of the user's own by the name of one that a run writes, in a folder that no
// demonstration wrote into (it holds no lock of one), is neither removed nor taken for an
// earlier run's: the run names it and ends with status 1 before it makes anything there, and a
// lock file's name holding something of the user's is no lock. A folder that a run of an
// older kind wrote (only its data folder holds a lock) is an earlier demonstration's.
TEST(OutputFolderProcess, TheUsersOwnFilesByTheNamesOfARunsAreNeitherRemovedNorTakenForAnEarlierRuns) {
    Scratch scratch;
    const std::string outside = scratch / "outside.png";
    ASSERT_TRUE(core::FileSystem::writeAtomically(outside, "the user's picture"));
    constexpr char kOwnFile[] = "it is a file of its own, not one that a demonstration wrote (give the "
                                "demonstration another --output)";
    struct Case {
        const char* name;
        // The file's bytes; none: a second name of the picture outside.
        std::optional<std::string> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"report.txt", "my own report\n", kOwnFile},
        {"day.trace", "# my own trace\n", kOwnFile},
        {"07-summary.png", "my own picture", kOwnFile},
        {"03-terms.png", std::nullopt, kOwnFile},
        {kLockName, "keep this\n",
         "it holds something else than the process id of a demonstration (give the demonstration another "
         "--output)"},
    };
    std::vector<std::unique_ptr<Rizare>> started;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string out = scratch / ("out" + std::to_string(i));
        fs::create_directory(out);
        const std::string path = out + "/" + cases[i].name;
        if (cases[i].bytes)
            ASSERT_TRUE(core::FileSystem::writeAtomically(path, *cases[i].bytes));
        else
            fs::create_hard_link(outside, path);
        started.push_back(
            std::make_unique<Rizare>(scratch, "own" + std::to_string(i),
                                     std::vector<std::string>{"--headless", "--scale=1", "--output", out}));
    }
    // Older runs left a lock in their data folder alone.
    const std::string older = scratch / "older";
    fs::create_directories(older + "/data");
    ASSERT_TRUE(core::FileSystem::writeAtomically(older + "/data/rizare.lock", "4242\n"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(older + "/report.txt", "an earlier run's"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(older + "/31-history.png", "an earlier run's"));
    Rizare olderRun(scratch, "older", {"--headless", "--scale=1", "--output", older});

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string out = scratch / ("out" + std::to_string(i));
        const std::string path = out + "/" + cases[i].name;
        const Outcome o = started[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        EXPECT_NE(o.err.find("rizare: the output folder " + out + " cannot be used: " + path + ": " +
                             cases[i].reason),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.out.find("earlier demonstration"), std::string::npos) << o.out;
        EXPECT_EQ(core::FileSystem::readFile(path), cases[i].bytes.value_or("the user's picture"));
        EXPECT_EQ(entriesOf(out).size(), 1u);
    }
    EXPECT_EQ(fs::hard_link_count(outside), 2u);

    const Outcome o = olderRun.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_NE(o.out.find("rizare: the files of an earlier demonstration in " + older + " are removed"),
              std::string::npos)
        << o.out;
    EXPECT_NE(report(older).find("steps not run: none"), std::string::npos) << report(older);
    EXPECT_FALSE(fs::exists(older + "/31-history.png"));
}

// The first demonstration is held after its ninth picture; others into the same folder, with a
// data folder of their own or with the one in the folder, are refused with status 1 and a line
// that names the folder and the run that writes it, and change nothing there. The first then
// goes on, and the folder holds its pictures alone.
TEST(OutputFolderProcess, ADemonstrationIntoAFolderThatAnotherIsWritingIsRefused) {
    Scratch scratch;
    const std::string shared = scratch / "shared";
    Rizare first(scratch, "first", {"--headless", "--scale=1", "--output", shared},
                 {.stopAfter = {"picture 09-"}});
    ASSERT_TRUE(first.comesToAStop()) << first.wait(5).err;
    const auto held = entriesOf(shared);
    ASSERT_EQ(picturesIn(shared).size(), 9u);

    struct Second {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Second> seconds = {
        {"with a data folder of its own",
         {"--headless", "--scale=2", "--output", shared, "--data-dir", scratch / "second-data"}},
        {"with the data folder in the output folder", {"--headless", "--scale=1", "--output", shared}},
    };
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(seconds[i].name);
        const Outcome o = run(scratch, "second" + std::to_string(i), seconds[i].args);
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        EXPECT_NE(o.err.find("rizare: the output folder " + shared +
                             " is in use by the demonstration in process " + std::to_string(first.pid()) +
                             "; wait until that one ends, or give this one another --output"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("--data-dir"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("ran through"), std::string::npos) << o.out;
        EXPECT_EQ(entriesOf(shared), held);
    }
    EXPECT_FALSE(fs::exists(scratch / "second-data"));

    first.resume();
    const Outcome o = first.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_NE(o.out.find("rizare: the demonstration ran through"), std::string::npos) << o.out;
    EXPECT_EQ(picturesIn(shared), picturesOfTheReport(report(shared)));
    // The pictures it had written before the others came are its own still.
    const auto after = entriesOf(shared);
    for (const auto& [name, seen] : held)
        if (name.ends_with(".png")) {
            EXPECT_EQ(after.count(name) ? after.at(name) : "gone", seen) << name;
        }
}

} // namespace
