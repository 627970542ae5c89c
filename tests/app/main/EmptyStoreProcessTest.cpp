// Whatever stands at a store's path, a launch trains with the packaged plans. A file that holds
// nothing (0 bytes, as a shell leaves it that was asked about a store that is not there; 1 byte,
// which SQLite reads as 0; a database without tables, as `sqlite3 FILE VACUUM` or a PRAGMA
// leaves it) is no store: the launch begins the store as on a first launch, the packaged one
// where there is one, in a new file. A file that holds bytes that might matter (another
// database, a store of another model, bytes of something else, a journal holding pages) is a
// damaged store: kept aside untouched and a new one begins. A store of this model without any
// plan gets the packaged plans. Each through the demonstration, each kind at every store's path
// in one run, the kinds side by side, with the files each run leaves.
#include "RizareProcess.h"
#include "StoredWorkouts.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kDocuments[] = "/Documents/";
constexpr char kStores[] = "/Library/Application Support/Rizare/";
const char* const kAccountStores[] = {"ZVCoreDataUser.sqlite", "ZVMCoreDataGamificationDataValue.sqlite",
                                      "ZVCoreDataUserGamificationAware.sqlite"};

// Every store of a data folder: the application's, then the account's.
std::vector<std::string> storesIn(const std::string& data) {
    std::vector<std::string> stores = {data + kDocuments + "rizare.sqlite"};
    for (const char* name : kAccountStores)
        stores.push_back(data + kStores + name);
    return stores;
}

// The whole number one query gives from a store file, read as a file nobody changes; -1 when
// it cannot be read.
long long number(const std::string& storeFile, const std::string& sql) {
    long long value = -1;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    const std::string uri = "file:" + storeFile + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// A database at `file`, made with SQLite as another program (or a shell) would make it.
bool writeDatabase(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A kind of file put at a store's path before the launch.
struct Kind {
    const char* name;
    std::function<bool(const std::string& at)> place;
};

// The runs of the demonstration on a data folder each, started side by side.
std::vector<Outcome> runSideBySide(const Scratch& scratch, const std::string& prefix, size_t count) {
    std::vector<std::unique_ptr<Rizare>> running;
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        running.push_back(std::make_unique<Rizare>(
            scratch, prefix + n,
            std::vector<std::string>{"--headless", "--data-dir", scratch / ("data" + n), "--output",
                                     scratch / (prefix + "-out" + n)}));
    }
    std::vector<Outcome> outcomes;
    for (auto& r : running)
        outcomes.push_back(r->wait());
    return outcomes;
}

TEST(EmptyStoreProcess, AFileThatHoldsNothingAtEachStoresPathIsTakenAsNoStore) {
    Scratch scratch;
    struct NothingKind {
        Kind kind;
        const char* was; // as the line names it
    } kinds[] = {
        {{"an empty file",
          [](const std::string& at) { return core::FileSystem::writeAtomically(at, "", 0600); }},
         "an empty file"},
        {{"a file of 1 byte",
          [](const std::string& at) { return core::FileSystem::writeAtomically(at, "x", 0600); }},
         "a file of 1 byte"},
        {{"what sqlite3 FILE VACUUM leaves",
          [](const std::string& at) { return writeDatabase(at, "VACUUM"); }},
         "a database without tables"},
        {{"what a PRAGMA that writes leaves",
          [](const std::string& at) {
              return writeDatabase(at, "PRAGMA journal_mode=WAL; PRAGMA user_version=3");
          }},
         "a database without tables"},
    };
    // What each data folder held before the run, file by file, for those it must leave alone.
    std::vector<std::string> documentsAccount, legacy;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].kind.name);
        const std::string data = scratch / ("data" + std::to_string(i));
        ASSERT_TRUE(core::FileSystem::createDirectories(data + kDocuments));
        ASSERT_TRUE(core::FileSystem::createDirectories(data + kStores));
        // Beside the application's store, the journal a shell's connection to it left, holding
        // nothing either. An account store of the kind in the documents folder does not hide the
        // one beside the others, and a legacy store of the kind is no legacy store to migrate.
        std::vector<std::string> files = storesIn(data);
        files.push_back(data + kDocuments + "ZVCoreDataUser.sqlite");
        files.push_back(data + kStores + "rizareapp.sqlite");
        for (const std::string& file : files)
            ASSERT_TRUE(kinds[i].kind.place(file)) << file;
        if (!fs::exists(files[0] + "-wal")) {
            ASSERT_TRUE(core::FileSystem::writeAtomically(files[0] + "-wal", ""));
        }
        documentsAccount.push_back(core::FileSystem::readFile(files[4]).value_or("?"));
        legacy.push_back(core::FileSystem::readFile(files[5]).value_or("?"));
    }

    const std::vector<Outcome> first = runSideBySide(scratch, "first", std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].kind.name);
        const std::string data = scratch / ("data" + std::to_string(i));
        const std::vector<std::string> stores = storesIn(data);
        const Outcome& o = first[i];
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        const std::string said = o.out + o.err;
        const std::string was = std::string(" was ") + kinds[i].was;
        EXPECT_EQ(occurrences(said, "the store " + stores[0] + was + "; the packaged store takes its place"),
                  1u)
            << said;
        EXPECT_EQ(occurrences(said, was + ";"), stores.size()) << said;
        for (size_t s = 1; s < stores.size(); ++s) {
            EXPECT_EQ(occurrences(said, stores[s] + was + "; it begins as a new store"), 1u) << said;
            EXPECT_EQ(number(stores[s], "SELECT count(*) FROM st_meta WHERE st_key = 'model'"), 1)
                << stores[s];
            EXPECT_EQ(number(stores[s], "PRAGMA user_version"), 0)
                << stores[s] << ": nothing of the file stays";
        }
        EXPECT_EQ(said.find("legacy"), std::string::npos) << said;
        EXPECT_EQ(core::FileSystem::readFile(data + kStores + "rizareapp.sqlite"), legacy[i]);
        EXPECT_EQ(core::FileSystem::readFile(data + kDocuments + "ZVCoreDataUser.sqlite"),
                  documentsAccount[i]);
        // The plans came with the packaged store, and the day was trained.
        EXPECT_GE(number(stores[0], "SELECT count(*) FROM TrainingsPlanEntity"), 2);
        EXPECT_EQ(storedWorkouts(data).size(), 1u);
        const std::string text = report(scratch / ("first-out" + std::to_string(i)));
        EXPECT_NE(text.find("(as expected)"), std::string::npos) << text;
        EXPECT_EQ(text.find("could not be read"), std::string::npos) << text;
    }

    // Mended for good: the next run finds the stores as it left them.
    const std::vector<Outcome> second = runSideBySide(scratch, "second", std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].kind.name);
        const Outcome& o = second[i];
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_EQ((o.out + o.err).find(std::string(" was ") + kinds[i].was), std::string::npos) << o.err;
        const std::string text = report(scratch / ("second-out" + std::to_string(i)));
        EXPECT_NE(text.find("workouts stored before the demonstration: 1"), std::string::npos) << text;
        EXPECT_EQ(journalsIn(scratch / ("data" + std::to_string(i))), std::vector<std::string>{});
    }
}

TEST(EmptyStoreProcess, AFileThatMightMatterAtEachStoresPathIsKeptAsideAndANewStoreBegins) {
    Scratch scratch;
    const std::string otherProgram = "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep');";
    const Kind kinds[] = {
        {"another program's database",
         [&](const std::string& at) { return writeDatabase(at, otherProgram); }},
        // The application's model at an account store's path, an account model at the
        // application's.
        {"a store of another model",
         [](const std::string& at) {
             const std::string model = at.ends_with("/rizare.sqlite") ? "ZVCoreDataUser" : "rizare";
             return writeDatabase(
                 at, "CREATE TABLE st_meta (st_key TEXT PRIMARY KEY, st_value TEXT);"
                     "CREATE TABLE st_schema (st_entity TEXT, st_column TEXT, st_kind TEXT);"
                     "CREATE TABLE st_keys (st_entity TEXT PRIMARY KEY, st_max INTEGER);"
                     "INSERT INTO st_meta VALUES ('model', '" +
                         model + "'), ('uuid', '0123456789abcdef0123456789abcdef'), ('version', '1');");
         }},
        {"a few bytes of something else",
         [](const std::string& at) { return core::FileSystem::writeAtomically(at, "notes\n", 0600); }},
        // What the store held sits in its journal alone; SQLite would drop that journal.
        {"an empty file whose journal holds pages",
         [](const std::string& at) {
             return core::FileSystem::writeAtomically(at, "", 0600) &&
                    core::FileSystem::writeAtomically(at + "-wal", std::string(4128, '\x37'), 0600);
         }},
        // Another program's table in the journal of a database without tables.
        {"a database without tables whose journal holds a table",
         [](const std::string& at) {
             sqlite3* db = nullptr;
             const bool ok =
                 sqlite3_open(at.c_str(), &db) == SQLITE_OK &&
                 sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
                 sqlite3_exec(db,
                              ("PRAGMA journal_mode=WAL; " + std::string("CREATE TABLE notes (body "
                                                                         "TEXT); INSERT INTO notes "
                                                                         "VALUES ('keep');"))
                                  .c_str(),
                              nullptr, nullptr, nullptr) == SQLITE_OK;
             sqlite3_close(db);
             return ok;
         }},
    };
    // The bytes put at each path and in its journal.
    std::vector<std::vector<std::pair<std::string, std::string>>> placed(std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        const std::string data = scratch / ("data" + std::to_string(i));
        for (const std::string& store : storesIn(data)) {
            ASSERT_TRUE(core::FileSystem::createDirectories(fs::path(store).parent_path()));
            ASSERT_TRUE(kinds[i].place(store)) << store;
            placed[i].emplace_back(core::FileSystem::readFile(store).value_or("?"),
                                   core::FileSystem::readFile(store + "-wal").value_or(""));
        }
    }

    const std::vector<Outcome> outcomes = runSideBySide(scratch, "run", std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        const std::string data = scratch / ("data" + std::to_string(i));
        const Outcome& o = outcomes[i];
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        const std::string text = report(scratch / ("run-out" + std::to_string(i)));
        EXPECT_NE(text.find("(as expected)"), std::string::npos) << text;
        // The application's store is the user's history: the window says where it is kept.
        EXPECT_EQ(occurrences(text, "alert: Your training history could not be read"), 1u) << text;
        const std::vector<std::string> stores = storesIn(data);
        for (size_t s = 0; s < stores.size(); ++s) {
            SCOPED_TRACE(stores[s]);
            const fs::path store(stores[s]);
            const std::string stem = store.stem().string();
            std::vector<std::string> kept;
            for (const auto& item : fs::directory_iterator(store.parent_path()))
                if (item.path().filename().string().rfind(stem + ".damaged-", 0) == 0 &&
                    item.path().extension() == ".sqlite")
                    kept.push_back(item.path());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_NE((o.out + o.err).find(stores[s] + " could not be read; it is kept as " + kept[0]),
                      std::string::npos)
                << o.err;
            // Kept untouched, with its journal.
            EXPECT_EQ(core::FileSystem::readFile(kept[0]), placed[i][s].first);
            EXPECT_EQ(core::FileSystem::readFile(kept[0] + "-wal").value_or(""), placed[i][s].second);
            // The new store in its place is one of the application's own, closed as one file.
            EXPECT_EQ(number(stores[s], "SELECT count(*) FROM st_meta WHERE st_key = 'model'"), 1);
            EXPECT_FALSE(fs::exists(stores[s] + "-wal"));
        }
        EXPECT_EQ(storedWorkouts(data).size(), 1u);
    }
}

// A store of the application's model without any plan (what a launch of an earlier version made
// of a file that held nothing, and every later run could not train on) gets the packaged plans,
// in their order, and keeps what it held; one line says so.
TEST(EmptyStoreProcess, AStoreWithoutPlansGetsThePackagedPlans) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string store = data + kDocuments + "rizare.sqlite";
    Outcome made = run(scratch, "made", {"--headless", "--data-dir", data, "--output", scratch / "made"});
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
    const long long sets = number(store, "SELECT count(*) FROM TrainingsSetEntity");
    ASSERT_GT(sets, 10);
    // The plans go; the workout trained on one of their days stays, without its day.
    ASSERT_TRUE(writeDatabase(store,
                              "UPDATE RizareWorkoutEntity SET trainingsDay = NULL; UPDATE UserEntity SET "
                              "trainingsPlanLevel = 0, lastCompletedTrainingsPlanDay = 0; DELETE FROM "
                              "TrainingsSetEntity; DELETE FROM TrainingsDayEntity; DELETE FROM "
                              "TrainingsPlanEntity;"));

    Outcome o = run(scratch, "mended", {"--headless", "--data-dir", data, "--output", scratch / "mended"});
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_EQ(occurrences(o.out + o.err, "the store " + store +
                                             " held no training plan; the packaged plans are added to it"),
              1u)
        << o.err;
    EXPECT_EQ(number(store, "SELECT count(*) FROM TrainingsSetEntity"), sets);
    EXPECT_EQ(storedWorkouts(data).size(), 2u);
    const std::string text = report(scratch / "mended");
    EXPECT_NE(text.find("(as expected)"), std::string::npos) << text;
    // The first day again, with its sets in their order.
    auto firstDay = [](const std::string& text) {
        const size_t at = text.find("level 1, day 1:");
        return at == std::string::npos ? std::string("(none)") : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(firstDay(text), firstDay(report(scratch / "made")));
}

} // namespace
