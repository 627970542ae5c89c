// The demonstration on a data folder where an account logged in at an earlier run, with the
// loopback fake of the web service in reach and with no service configured: the launch makes
// that account current only at its end, and the demonstration trains as it. Each run reports the
// workout it trained, leaves out the ones stored before and ends as its report says.
#include "EarlierLogin.h"
#include "RizareProcess.h"

#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

// The whole numbers one query gives from a store file of the application.
std::vector<long long> numbers(const std::string& storeFile, const std::string& sql) {
    std::vector<long long> values;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(storeFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

int numberAfter(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + what.size());
}

TEST(AccountProcess, TheDemonstrationOnALoggedInFolderReportsTheWorkoutItTrained) {
    Scratch scratch;
    ServiceKnowingAnna known;
    const fakews::Account anna = ServiceKnowingAnna::anna();

    struct Case {
        std::string name, config;
    } cases[] = {{"service", scratch / "service.json"}, {"no-service", scratch / "none.json"}};
    ASSERT_TRUE(core::FileSystem::writeAtomically(cases[0].config, known.config()));
    ASSERT_TRUE(core::FileSystem::writeAtomically(cases[1].config, "{}"));
    auto dataOf = [&](const Case& c) { return scratch / (c.name + "-data"); };
    for (const Case& c : cases)
        ASSERT_NO_FATAL_FAILURE(logInEarlier(dataOf(c), anna));

    // Each folder is trained on twice, the two folders side by side.
    for (const std::string round : {"first", "second"}) {
        std::vector<std::unique_ptr<Rizare>> running;
        for (const Case& c : cases)
            running.push_back(std::make_unique<Rizare>(
                scratch, c.name + "-" + round,
                std::vector<std::string>{"--headless", "--scale=1", "--data-dir", dataOf(c), "--output",
                                         scratch / (c.name + "-" + round)},
                Start{.environment = {{"RIZARE_CONFIG", c.config}}}));
        for (size_t i = 0; i < running.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name + ", " + round + " run");
            Outcome o = running[i]->wait();
            const std::string text = report(scratch / (c.name + "-" + round));
            EXPECT_TRUE(o.exited && o.status == 0) << o.status << "\n" << text << o.err;
            EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
            EXPECT_EQ(text.find("NOT as expected"), std::string::npos) << text;
            const int counted = numberAfter(text, "repetitions counted and stored: ");
            EXPECT_EQ(counted, numberAfter(text, "repetitions expected by the trace: ")) << text;
            // Her workouts, newest last: the one this run trained is the last, and the report
            // tells its count.
            const std::vector<long long> hers =
                numbers(dataOf(c) + "/Documents/rizare.sqlite",
                        "SELECT totalRepetitions FROM RizareWorkoutEntity WHERE userId = (SELECT userId "
                        "FROM UserEntity WHERE globalId = 4242) ORDER BY localSessionId");
            if (round == "first") {
                EXPECT_NE(text.find("level 1, day 1:"), std::string::npos) << text;
                EXPECT_EQ(text.find("workouts stored before the demonstration"), std::string::npos) << text;
                ASSERT_EQ(hers.size(), 1u);
            } else {
                EXPECT_NE(text.find("level 1, day 2:"), std::string::npos) << text;
                EXPECT_NE(text.find("workouts stored before the demonstration: 1 (left out here)"),
                          std::string::npos)
                    << text;
                ASSERT_EQ(hers.size(), 2u);
            }
            EXPECT_EQ(hers.back(), counted);
        }
    }
}

} // namespace
