/*
 * Checks the reader of training plan files at three depths: parseLevel() on text in memory,
 * readPlan() on a directory made by the test, and readPlan() on the shipped plans. The first two
 * pin down the format and the error messages. The last one checks the training content itself, so
 * editing a shipped plan can fail it even when the file parses.
 */
#include "tools/plans/PlanFiles.h"

#include "core/FileSystem.h"
#include "platform/core/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char* kHeader = "Day;Reps1;Pause1;Reps2;Pause2;Total;RestDays\n";

TEST(PlanFilesTest, ALevelFile) {
    std::string error;
    // After the day come pairs of repetitions and pause, then the total and the rest days. The
    // text also covers a space before a number, a CRLF line end and a row of empty fields that
    // closes the level.
    auto level = planfiles::parseLevel(std::string(kHeader) + "1; 5;45;7;0;12;1\r\n"
                                                              "2;0;0;9;30;9;2\n"
                                                              "3;25;0;0;0;25;0\n"
                                                              ";;\n",
                                       4, "VorarLevel4.csv", &error);
    ASSERT_TRUE(level) << error;
    EXPECT_EQ(level->level, 4);
    ASSERT_EQ(level->days.size(), 3u);
    EXPECT_EQ(level->days[0].sets.size(), 2u);
    EXPECT_EQ(level->days[0].sets[0].repetitions, 5);
    EXPECT_EQ(level->days[0].sets[0].pauseSeconds, 45);
    EXPECT_EQ(level->days[0].pauseDaysAfter, 1);
    // A pair without repetitions adds no set.
    ASSERT_EQ(level->days[1].sets.size(), 1u);
    EXPECT_EQ(level->days[1].sets[0].repetitions, 9);
    EXPECT_EQ(level->days[2].total, 25);
}

TEST(PlanFilesTest, BrokenLevelFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* rows;
        const char* message;
    };
    // Fields are counted from 1 with the day included, so the x is field 4. In the first row 5, 45
    // and 7 remain between the day and the last two fields, which leaves the 7 without a pause.
    const Case cases[] = {
        {"1;5;45;7;12;1\n", "VorarLevel1.csv:2: a set without its pause"},
        {"1;5;45;x;0;12;1\n", "VorarLevel1.csv:2: field 4 \"x\" is not a whole number"},
        {"1;5;45;-7;0;12;1\n", "is not a whole number"},
        {"2;5;45;7;0;12;1\n", "VorarLevel1.csv:2: day 2 where day 1 comes next"},
        {"1;5;45;7;0;12;1\n1;5;45;7;0;12;1\n", "VorarLevel1.csv:3: day 1 where day 2 comes next"},
        {"1;0;45;0;0;0;1\n", "day 1 has 0 sets"},
        {"1;1;9;1;9;1;9;1;9;1;9;1;9;1;9;1;9;1;9;1;0;10;1\n", "day 1 has 10 sets; a day has 1 to 9"},
        {"1;5;0;7;0;12;1\n", "set 1 of day 1 has no pause before the next set"},
        {"1;5;45;7;0;13;1\n", "day 1 totals 13 but its sets add up to 12"},
        // Sets whose sum does not fit an int: compared as they are, not wrapped around.
        {"1;2015872220;1;2015872220;0;2015872294;1\n",
         "day 1 totals 2015872294 but its sets add up to 4031744440"},
        {"1;5;45;7;0;12;1\n\n2;5;45;7;0;12;1\n",
         "VorarLevel1.csv:4: a day after the row that ended the level"},
        {"", "VorarLevel1.csv: the level has no days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        std::string error;
        EXPECT_FALSE(planfiles::parseLevel(std::string(kHeader) + c.rows, 1, "VorarLevel1.csv", &error));
        // Looks for a part of the message, so some cases can leave out the file name and line.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PlanFilesTest, LevelsMustFollowOneAnotherFromOne) {
    TempDataRoot dir;
    std::string error;
    EXPECT_FALSE(planfiles::readPlan(dir.path(), "Vorar", &error));
    EXPECT_NE(error.find("no files VorarLevel<N>.csv"), std::string::npos) << error;

    const std::string day = std::string(kHeader) + "1;5;45;7;0;12;1\n";
    core::FileSystem::writeAtomically(dir.file("VorarLevel1.csv"), day);
    core::FileSystem::writeAtomically(dir.file("VorarLevel3.csv"), day);
    // A file of another plan must not fill the gap at level 2.
    core::FileSystem::writeAtomically(dir.file("OtherLevel2.csv"), day);
    EXPECT_FALSE(planfiles::readPlan(dir.path(), "Vorar", &error));
    EXPECT_NE(error.find("level 2 is missing"), std::string::npos) << error;

    core::FileSystem::writeAtomically(dir.file("VorarLevel2.csv"), day);
    auto levels = planfiles::readPlan(dir.path(), "Vorar", &error);
    ASSERT_TRUE(levels) << error;
    ASSERT_EQ(levels->size(), 3u);
    // The result is ordered by level, so index 2 holds level 3.
    EXPECT_EQ((*levels)[2].level, 3);
}

// The plans a coach signed: a gentle start, five sets a day with pauses of 45 to 120 s and one
// or two rest days, a test of the level's goal at its end, and goals that grow to well above
// 100 in one set.
TEST(PlanFilesTest, TheShippedPlansKeepTheirShape) {
    std::string error;
    auto levels =
        planfiles::readPlan(std::string(std::getenv("RIZARE_RESOURCES_DIR")) + "/plans", "Vorar", &error);
    ASSERT_TRUE(levels) << error;
    ASSERT_GE(levels->size(), 5u);
    for (const auto& set : levels->front().days.front().sets) {
        EXPECT_GE(set.repetitions, 5);
        EXPECT_LE(set.repetitions, 10);
    }
    int previousGoal = 0;
    int previousTotal = 0;
    for (const auto& level : *levels) {
        SCOPED_TRACE(level.level);
        // The last day is the level's test: a single set whose repetitions are the goal, which
        // must rise from level to level.
        const auto& test = level.days.back();
        ASSERT_EQ(test.sets.size(), 1u);
        EXPECT_GT(test.sets[0].repetitions, previousGoal);
        previousGoal = test.sets[0].repetitions;
        // Stops before the test day, which has one set and doesn't follow the rules for training
        // days.
        for (size_t d = 0; d + 1 < level.days.size(); ++d) {
            const auto& day = level.days[d];
            ASSERT_EQ(day.sets.size(), 5u);
            // The last set of a day is left out because no further set follows its pause.
            for (size_t s = 0; s + 1 < day.sets.size(); ++s) {
                EXPECT_GE(day.sets[s].pauseSeconds, 45);
                EXPECT_LE(day.sets[s].pauseSeconds, 120);
            }
            EXPECT_GE(day.pauseDaysAfter, 1);
            EXPECT_LE(day.pauseDaysAfter, 2);
            // Within a level each day asks a little more than the one before.
            if (d > 0) {
                EXPECT_GT(day.total, level.days[d - 1].total);
            }
        }
        // Compares the last training day before the test, so each level has to end harder than the
        // previous one did.
        EXPECT_GT(level.days[level.days.size() - 2].total, previousTotal);
        previousTotal = level.days[level.days.size() - 2].total;
    }
    // After the loop this holds the goal of the highest level.
    EXPECT_GT(previousGoal, 100);
}

} // namespace
