// The application as a person starts it: the rizare executable, headless, in processes of its
// own, with its exit status, its messages, its report and the files it leaves.
#include "RizareProcess.h"

#include "core/FileSystem.h"
#include "core/Format.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

size_t pictures(const std::string& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec))
        n += item.path().extension() == ".png";
    return n;
}

TEST(ApplicationProcess, TheDemonstrationRunsThroughInEveryLanguage) {
    Scratch scratch;
    const char* languages[] = {"en", "de", "es", "it", "fr"};
    std::vector<std::unique_ptr<Rizare>> running;
    for (const char* language : languages)
        running.push_back(std::make_unique<Rizare>(
            scratch, language,
            std::vector<std::string>{"--headless", std::string("--language=") + language, "--output",
                                     scratch / language}));
    for (size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(languages[i]);
        Outcome o = running[i]->wait();
        const std::string text = report(scratch / languages[i]);
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
        EXPECT_NE(text.find("(as expected)"), std::string::npos) << text;
        EXPECT_GE(pictures(scratch / languages[i]), 15u);
    }
    // Without --data-dir the user's own data root stays untouched.
    EXPECT_FALSE(fs::exists(scratch / "user-data"));
}

TEST(ApplicationProcess, AnUnusableDataFolderIsToldWithItsReasonNeverACrash) {
    Scratch scratch;
    ASSERT_TRUE(core::FileSystem::writeAtomically(scratch / "a-file", "x"));
    struct Case {
        std::string dataDir, named;
    } cases[] = {
        {scratch / "a-file/data", scratch / "a-file"},
        {scratch / "a-file", scratch / "a-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        Outcome o = run(scratch, "unusable",
                        {"--headless", "--data-dir", c.dataDir, "--output", scratch / "unusable-out"});
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(
            o.err.find("the data folder " + c.dataDir + " cannot be used: " + c.named + ": Not a directory"),
            std::string::npos)
            << o.err;
    }
}

// A folder of the package that the environment names and that cannot be used ends the run at
// its start, named with the reason, before the run has made or written anything: the package
// would otherwise be missed file by file, and the run end far on with another complaint.
TEST(ApplicationProcess, APackageFolderThatCannotBeUsedIsToldAtTheStart) {
    Scratch scratch;
    ASSERT_TRUE(core::FileSystem::writeAtomically(scratch / "a-file", "x"));
    struct Case {
        const char* variable;
        std::string folder;
        const char* reason;
    } cases[] = {
        {"RIZARE_RESOURCES_DIR", scratch / "none", "No such file or directory"},
        {"RIZARE_RESOURCES_DIR", scratch / "a-file", "Not a directory"},
        {"RIZARE_PACKAGE_DIR", scratch / "none", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.folder);
        Outcome o = run(scratch, "package", {"--headless", "--output", scratch / "package-out"},
                        Start{.environment = {{c.variable, c.folder}}});
        EXPECT_TRUE(o.exited && o.status == 1) << o.exited << " " << o.status << "\n" << o.err;
        EXPECT_EQ(o.err, "rizare: " + std::string(c.variable) + ": the folder " + c.folder +
                             " cannot be used: " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(scratch / "package-out"));
    }
}

// A time limit that is no number of seconds is named once at the start, though the run makes
// no request and opens no display (no web service is configured, it is headless, and the trace
// it is given ends it).
TEST(ApplicationProcess, ABadTimeOutIsNamedWithoutAWebServiceOrADisplay) {
    struct Case {
        const char* variable;
        const char* component;
        const char* unchanged;
    };
    for (const Case& c : {Case{"RIZARE_REQUEST_TIMEOUT", "net", "requests keep their own time-outs"},
                          Case{"RIZARE_DISPLAY_TIMEOUT", "host", "a display keeps 10 seconds to answer"}}) {
        SCOPED_TRACE(c.variable);
        Scratch scratch;
        Outcome o = run(scratch, "timeout", {"--headless", "--trace", scratch / "no.trace"},
                        Start{.environment = {{c.variable, "2s"}}});
        EXPECT_TRUE(o.exited && o.status == 2) << o.exited << " " << o.status << "\n" << o.err;
        const std::string line = std::string(c.component) + ": ignoring " + c.variable +
                                 "=\"2s\": it is no number of seconds above 0 (such as 2 or 0.5); " +
                                 c.unchanged + "\n";
        const size_t at = o.err.find(line);
        EXPECT_NE(at, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << o.err;
    }
}

TEST(ApplicationProcess, ADamagedStoreIsKeptAsideAndTheNextWorkoutIsSaved) {
    Scratch scratch;
    const std::string data = scratch / "data";
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += static_cast<char>((i * 7919) % 251);
    ASSERT_TRUE(core::FileSystem::writeAtomically(data + "/Documents/rizare.sqlite", garbage, 0600));

    Outcome first = run(scratch, "first", {"--headless", "--data-dir", data, "--output", scratch / "first"});
    ASSERT_TRUE(first.exited) << "ended by signal " << first.status;
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    // Kept aside untouched, under a dated name, and the user told where.
    std::vector<std::string> kept;
    for (const auto& item : fs::directory_iterator(data + "/Documents"))
        if (item.path().filename().string().rfind("rizare.damaged-", 0) == 0) kept.push_back(item.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(core::FileSystem::readFile(kept[0]), garbage);
    const std::string firstReport = report(scratch / "first");
    EXPECT_NE(firstReport.find("alert: Your training history could not be read"), std::string::npos)
        << firstReport;
    EXPECT_NE((first.out + first.err).find(kept[0]), std::string::npos);
    EXPECT_NE(firstReport.find("(as expected)"), std::string::npos) << firstReport;

    // The new store kept that workout; a second run on the same data leaves it out of its own
    // count and saves another.
    Outcome second =
        run(scratch, "second", {"--headless", "--data-dir", data, "--output", scratch / "second"});
    EXPECT_TRUE(second.exited && second.status == 0) << second.out << second.err;
    const std::string secondReport = report(scratch / "second");
    EXPECT_NE(secondReport.find("workouts stored before the demonstration: 1"), std::string::npos)
        << secondReport;
    EXPECT_NE(secondReport.find("(as expected)"), std::string::npos) << secondReport;
    EXPECT_EQ(secondReport.find("could not be read"), std::string::npos);
    // A run that ended as it should leaves each store as one file.
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

TEST(ApplicationProcess, TracesAreReadOrEveryBadLineIsShown) {
    Scratch scratch;
    // The sample trace trains a free training and its expected count is checked.
    const std::string sample =
        std::string(std::getenv("RIZARE_SOURCE_DIR")) + "/resources/traces/situps-demo.trace";
    Outcome good = run(scratch, "good", {"--headless", "--trace=" + sample, "--output", scratch / "good"});
    EXPECT_TRUE(good.exited && good.status == 0) << good.out << good.err;
    EXPECT_NE(report(scratch / "good").find("repetitions counted and stored: 12 (as expected)"),
              std::string::npos)
        << report(scratch / "good");
    // A free training is one set, and the report says so in the singular.
    EXPECT_NE(report(scratch / "good").find("stored workout: 1 set (12), "), std::string::npos)
        << report(scratch / "good");
    // Every alert it answered is named, one without a title by its message.
    EXPECT_EQ(report(scratch / "good").find("alert: \n"), std::string::npos) << report(scratch / "good");

    const std::string bad = scratch / "bad.trace";
    ASSERT_TRUE(core::FileSystem::writeAtomically(bad, "hello world\nversion 1\nA 0.02 0 0 -1\nA 0.04 0.0" +
                                                           std::string(1, '\0') + "4 0 -1\n"));
    Outcome refused = run(scratch, "bad", {"--headless", "--trace", bad});
    EXPECT_TRUE(refused.exited);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(bad + ":1: unknown line \"hello\""), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(bad + ":4: not a number: \"0.0\\x004\""), std::string::npos) << refused.err;

    // Bytes that are no UTF-8 are shown escaped; well-formed characters as they are.
    const std::string garbage = scratch / "garbage.trace";
    ASSERT_TRUE(core::FileSystem::writeAtomically(garbage,
                                                  "version 1\nA 0.02 0 0 -1\nA 0.04 \xff\xfe\xc3 0 -1\n"
                                                  "\xc3\xa9t\xc3\xa9 \x80\n"));
    Outcome escaped = run(scratch, "garbage", {"--headless", "--trace", garbage});
    EXPECT_TRUE(escaped.exited);
    EXPECT_EQ(escaped.status, 2);
    EXPECT_NE(escaped.err.find(garbage + ":3: not a number: \"\\xff\\xfe\\xc3\""), std::string::npos)
        << escaped.err;
    EXPECT_NE(escaped.err.find(garbage + ":4: unknown line \"\xc3\xa9t\xc3\xa9\""), std::string::npos)
        << escaped.err;
    for (const char* raw : {"\xff", "\xfe", "\x80"})
        EXPECT_EQ(escaped.err.find(raw), std::string::npos) << "a byte that is no UTF-8 reached the output";
}

TEST(ApplicationProcess, AConfigurationThatCannotBeUsedIsToldWhereAndWhy) {
    Scratch scratch;
    // A value of the wrong type is named with its key and the type expected, not called missing.
    const std::string typed = scratch / "typed.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(
        typed, R"({"webservice": {"baseURL": 42, "appSecret": "s"}, "facebook": {"appId": ["x"]}})"));
    Outcome wrongType =
        run(scratch, "typed", {"--headless", "--output", scratch / "typed-out"}, typed);
    EXPECT_TRUE(wrongType.exited && wrongType.status == 0) << wrongType.out << wrongType.err;
    const std::string all = wrongType.out + wrongType.err;
    EXPECT_NE(all.find("\"webservice.baseURL\" in " + typed + " is a number, expected a text"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\"facebook.appId\" in " + typed + " is a list, expected a text"), std::string::npos)
        << all;
    EXPECT_EQ(all.find("no \"webservice.baseURL\""), std::string::npos) << all;

    // Broken JSON: the line and column where it breaks, and nothing of the file's text.
    const std::string broken = scratch / "broken.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(
        broken,
        "{\n  \"webservice\": {\n    \"appSecret\": \"hush-hush\"\n    \"baseURL\": \"x\"\n  }\n}\n"));
    Outcome notJson = run(scratch, "broken", {"--headless", "--output", scratch / "broken-out"},
                          broken);
    EXPECT_TRUE(notJson.exited && notJson.status == 0) << notJson.out << notJson.err;
    const std::string told = notJson.out + notJson.err;
    EXPECT_NE(told.find("ignoring " + broken + ": it is not valid JSON (line 4, column 5: "),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("hush-hush"), std::string::npos) << told;
}

// Every sample trace as `rizare --trace` plays it: from the end of the workout's count-down,
// counted as its "# expect" line says; one that expects nothing stores nothing and passes.
TEST(ApplicationProcess, EverySampleTraceIsCountedAsItExpects) {
    Scratch scratch;
    const fs::path folder = fs::path(std::getenv("RIZARE_SOURCE_DIR")) / "resources" / "traces";
    struct Run {
        std::string name;
        int expected = -1;
        std::unique_ptr<Rizare> process;
    };
    std::vector<Run> runs;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().extension() != ".trace") continue;
        Run run;
        run.name = item.path().stem().string();
        std::string text = core::FileSystem::readFile(item.path().string()).value_or("");
        for (size_t at = text.find("# expect "); at != std::string::npos; at = text.find("# expect ", at + 1))
            run.expected = std::atoi(text.c_str() + at + 9);
        run.process =
            std::make_unique<Rizare>(scratch, run.name,
                                     std::vector<std::string>{"--headless", "--trace=" + item.path().string(),
                                                              "--output", scratch / run.name});
        runs.push_back(std::move(run));
    }
    ASSERT_GE(runs.size(), 4u);
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        Outcome o = run.process->wait();
        const std::string text = report(scratch / run.name);
        ASSERT_GE(run.expected, 0) << "no expected count";
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
        if (run.expected > 0) {
            EXPECT_NE(text.find("repetitions counted and stored: " + std::to_string(run.expected) +
                                " (as expected)"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_NE(text.find("no summary: nothing was counted"), std::string::npos) << text;
            EXPECT_NE(text.find("stored workouts: none"), std::string::npos) << text;
        }
    }
}

// Runs one statement on a store file of the application, as a user's earlier trainings would
// have left it.
bool execute(const std::string& storeFile, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(storeFile.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int numberAfter(const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + what.size());
}

// Day after day the demonstration trains the next day of the plan: after the last day of a
// level it goes on with the next level, and once no level is left it says so and ends well.
TEST(ApplicationProcess, TheDemonstrationGoesOnWithTheNextLevelUntilThePlanIsComplete) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string store = data + "/Documents/rizare.sqlite";
    auto demonstrate = [&](const std::string& name) {
        Outcome o = run(scratch, name, {"--headless", "--data-dir", data, "--output", scratch / name});
        EXPECT_TRUE(o.exited && o.status == 0) << name << "\n" << o.out << o.err;
        return report(scratch / name);
    };
    const std::string first = demonstrate("first");
    ASSERT_NE(first.find("level 1, day 1:"), std::string::npos) << first;
    const int days = numberAfter(first, "plan now: level 1, last completed day 1 of ");
    ASSERT_GT(days, 1) << first;

    // The day before the last: the demonstration trains the last day, and level 2 follows.
    ASSERT_TRUE(
        execute(store, "UPDATE UserEntity SET lastCompletedTrainingsPlanDay = " + std::to_string(days - 1)));
    const std::string last = demonstrate("last-day");
    EXPECT_NE(last.find(core::format("level 1, day %d:", days)), std::string::npos) << last;
    EXPECT_NE(last.find("(as expected)"), std::string::npos) << last;
    EXPECT_NE(last.find("level 2 chosen"), std::string::npos) << last;
    EXPECT_NE(last.find("plan now: level 2, last completed day 0"), std::string::npos) << last;
    const std::string next = demonstrate("next-level");
    EXPECT_NE(next.find("level 2, day 1:"), std::string::npos) << next;
    EXPECT_NE(next.find("steps not run: none"), std::string::npos) << next;

    // A level finished in an earlier run whose chooser was left unanswered goes on as well.
    ASSERT_TRUE(execute(store, "UPDATE UserEntity SET lastCompletedTrainingsPlanDay = 1000"));
    const std::string resumed = demonstrate("resumed");
    EXPECT_NE(resumed.find("level 3 chosen"), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("level 3, day 1:"), std::string::npos) << resumed;

    // Every level done: nothing is left to train.
    ASSERT_TRUE(execute(store, "UPDATE UserEntity SET trainingsPlanLevel = (SELECT MAX(level) FROM "
                               "TrainingsPlanEntity), lastCompletedTrainingsPlanDay = 1000"));
    const std::string complete = demonstrate("complete");
    EXPECT_NE(complete.find("the plan is complete"), std::string::npos) << complete;
    EXPECT_NE(complete.find("steps not run: none"), std::string::npos) << complete;
}

// Kept silent with RIZARE_AUDIO=recording, each clip played is logged by its voice, name and
// the time it started; without it the demonstration records as silently, and says nothing.
TEST(ApplicationProcess, RecordedAudioLogsEachClipPlayed) {
    Scratch scratch;
    const std::string sample =
        std::string(std::getenv("RIZARE_SOURCE_DIR")) + "/resources/traces/situps-demo.trace";
    Outcome recorded =
        run(scratch, "recorded", {"--headless", "--trace=" + sample, "--output", scratch / "recorded"},
            Start{.environment = {{"RIZARE_AUDIO", "recording"}}});
    EXPECT_TRUE(recorded.exited && recorded.status == 0) << recorded.out << recorded.err;
    const std::regex clip(R"(Audio: played [^ /]+/[^ /]+\.mp3 at \d\d:\d\d:\d\d\.\d\d\d \(\d+\.\d\d s\))");
    const auto lines = std::distance(std::sregex_iterator(recorded.err.begin(), recorded.err.end(), clip),
                                     std::sregex_iterator());
    // A beep for each of the twelve repetitions at least.
    EXPECT_GE(lines, 12) << recorded.err;

    Outcome silent =
        run(scratch, "silent", {"--headless", "--trace=" + sample, "--output", scratch / "silent"});
    EXPECT_TRUE(silent.exited && silent.status == 0) << silent.out << silent.err;
    EXPECT_EQ(silent.err.find("Audio: played"), std::string::npos) << silent.err;
}

// A value of RIZARE_AUDIO that is neither of its two is named, as the time-out variables name
// theirs, with what it takes, and changes nothing: the demonstration is silent and logs no
// clip, as without it, and its line says so.
TEST(ApplicationProcess, AnAudioModeItDoesNotKnowIsNamedAndChangesNothing) {
    Scratch scratch;
    const std::string sample =
        std::string(std::getenv("RIZARE_SOURCE_DIR")) + "/resources/traces/situps-demo.trace";
    const Outcome o =
        run(scratch, "bogus", {"--headless", "--trace=" + sample, "--output", scratch / "bogus"},
            Start{.environment = {{"RIZARE_AUDIO", "Device\x1b[2J"}}});
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_NE(o.err.find("Audio: ignoring RIZARE_AUDIO=\"Device\\x1b[2J\": it takes device or recording; "
                         "voice feedback is silent, and its clips are not logged"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("Audio: played"), std::string::npos) << o.err;
}

} // namespace
