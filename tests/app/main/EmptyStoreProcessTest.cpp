// A file at a store's path that holds no database (0 bytes, as a shell leaves it that was asked
// about a store that is not there) is no store: the launch begins the store as on a first
// launch, the packaged one where there is one. A file that holds another database is a damaged
// store: kept aside untouched and a new one begins. Each through the demonstration, with the
// files it leaves.
#include "RizareProcess.h"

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

// Another program's database at `file`, made with SQLite as that program would.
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

TEST(EmptyStoreProcess, AnEmptyFileAtEachStoresPathIsTakenAsNoStore) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string store = data + kDocuments + "rizare.sqlite";
    // The journal a shell's connection to it left, holding nothing either.
    std::vector<std::string> empty = {store, store + "-wal"};
    for (const char* name : kAccountStores)
        empty.push_back(data + kStores + name);
    // An empty account store in the documents folder does not hide the one beside the others,
    // and an empty legacy store is no legacy store to migrate.
    empty.push_back(data + kDocuments + "ZVCoreDataUser.sqlite");
    empty.push_back(data + kStores + "rizareapp.sqlite");
    for (const std::string& file : empty)
        ASSERT_TRUE(core::FileSystem::writeAtomically(file, "", 0600)) << file;

    Outcome first = run(scratch, "first", {"--headless", "--data-dir", data, "--output", scratch / "first"});
    ASSERT_TRUE(first.exited) << "ended by signal " << first.status;
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    const std::string said = first.out + first.err;
    EXPECT_EQ(
        occurrences(said, "the store " + store + " was an empty file; the packaged store takes its place"),
        1u)
        << said;
    EXPECT_EQ(occurrences(said, "was an empty file"), 1u + std::size(kAccountStores)) << said;
    for (const char* name : kAccountStores) {
        const std::string file = data + kStores + name;
        EXPECT_EQ(occurrences(said, file + " was an empty file; it begins as a new store"), 1u) << said;
        EXPECT_EQ(number(file, "SELECT count(*) FROM st_meta WHERE st_key = 'model'"), 1) << file;
    }
    EXPECT_EQ(said.find("legacy"), std::string::npos) << said;
    EXPECT_EQ(core::FileSystem::readFile(data + kStores + "rizareapp.sqlite"), "");
    EXPECT_EQ(core::FileSystem::readFile(data + kDocuments + "ZVCoreDataUser.sqlite"), "");
    // The plans came with the packaged store, and the day was trained.
    EXPECT_GE(number(store, "SELECT count(*) FROM TrainingsPlanEntity"), 2);
    EXPECT_EQ(number(store, "SELECT count(*) FROM RizareWorkoutEntity"), 1);
    const std::string firstReport = report(scratch / "first");
    EXPECT_NE(firstReport.find("(as expected)"), std::string::npos) << firstReport;
    EXPECT_EQ(firstReport.find("could not be read"), std::string::npos) << firstReport;

    // Mended for good: the next run finds the stores as it left them.
    Outcome second =
        run(scratch, "second", {"--headless", "--data-dir", data, "--output", scratch / "second"});
    EXPECT_TRUE(second.exited && second.status == 0) << second.out << second.err;
    EXPECT_EQ((second.out + second.err).find("was an empty file"), std::string::npos) << second.err;
    const std::string secondReport = report(scratch / "second");
    EXPECT_NE(secondReport.find("workouts stored before the demonstration: 1"), std::string::npos)
        << secondReport;
    EXPECT_EQ(journalsIn(data), std::vector<std::string>{});
}

TEST(EmptyStoreProcess, AnotherDatabaseAtAStoresPathIsKeptAsideAndANewStoreBegins) {
    Scratch scratch;
    const std::string otherProgram = "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep');";
    struct Case {
        const char* name;
        std::string folder, file;
        std::function<bool(const std::string& at)> place;
        bool toldInTheWindow; // the application's own store: the user is told where it is kept
    } cases[] = {
        {"another program's database", kDocuments, "rizare.sqlite",
         [&](const std::string& at) { return writeDatabase(at, otherProgram); }, true},
        {"a store of another model", kDocuments, "rizare.sqlite",
         [](const std::string& at) {
             return writeDatabase(at, "CREATE TABLE st_meta (st_key TEXT PRIMARY KEY, st_value TEXT);"
                                      "CREATE TABLE st_schema (st_entity TEXT, st_column TEXT, st_kind TEXT);"
                                      "CREATE TABLE st_keys (st_entity TEXT PRIMARY KEY, st_max INTEGER);"
                                      "INSERT INTO st_meta VALUES ('model', 'ZVCoreDataUser'), ('uuid', "
                                      "'0123456789abcdef0123456789abcdef'), ('version', '1');");
         },
         true},
        // What the store held sits in its journal alone; SQLite would drop that journal.
        {"an empty file whose journal holds pages", kDocuments, "rizare.sqlite",
         [](const std::string& at) {
             return core::FileSystem::writeAtomically(at, "", 0600) &&
                    core::FileSystem::writeAtomically(at + "-wal", std::string(4128, '\x37'), 0600);
         },
         true},
        {"another program's database in an account store's place", kStores, "ZVCoreDataUser.sqlite",
         [&](const std::string& at) { return writeDatabase(at, otherProgram); }, false},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string data = scratch / ("data" + std::to_string(i));
        ASSERT_TRUE(core::FileSystem::createDirectories(data + cases[i].folder));
        ASSERT_TRUE(cases[i].place(data + cases[i].folder + cases[i].file)) << cases[i].name;
        running.push_back(
            std::make_unique<Rizare>(scratch, "run" + std::to_string(i),
                                     std::vector<std::string>{"--headless", "--data-dir", data, "--output",
                                                              scratch / ("out" + std::to_string(i))}));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string folder = scratch / ("data" + std::to_string(i)) + c.folder;
        const std::string path = folder + c.file;
        Outcome o = running[i]->wait();
        ASSERT_TRUE(o.exited) << "ended by signal " << o.status;
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        const std::string text = report(scratch / ("out" + std::to_string(i)));
        EXPECT_NE(text.find("(as expected)"), std::string::npos) << text;
        EXPECT_EQ(text.find("alert: Your training history could not be read") != std::string::npos,
                  c.toldInTheWindow)
            << text;

        const std::string stem = c.file.substr(0, c.file.size() - std::string(".sqlite").size());
        std::vector<std::string> kept;
        for (const auto& item : fs::directory_iterator(folder))
            if (item.path().filename().string().rfind(stem + ".damaged-", 0) == 0)
                kept.push_back(item.path());
        std::sort(kept.begin(), kept.end());
        ASSERT_FALSE(kept.empty());
        EXPECT_NE((o.out + o.err).find("it is kept as " + kept[0]), std::string::npos) << o.err;
        // Kept untouched: the other program's rows, the other model's identity, the journal.
        if (c.file == "rizare.sqlite" && std::string(c.name).find("journal") != std::string::npos) {
            ASSERT_EQ(kept.size(), 2u);
            EXPECT_EQ(core::FileSystem::readFile(kept[0]), "");
            EXPECT_EQ(core::FileSystem::readFile(kept[1]), std::string(4128, '\x37'));
            EXPECT_EQ(kept[1], kept[0] + "-wal");
        } else {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(number(kept[0], "SELECT count(*) FROM notes") == 1 ||
                        number(kept[0], "SELECT count(*) FROM st_meta WHERE st_value = 'ZVCoreDataUser'") ==
                            1);
        }
        // The new store in its place is one of the application's own.
        EXPECT_EQ(number(path, "SELECT count(*) FROM st_meta WHERE st_key = 'model'"), 1);
        if (c.file == "rizare.sqlite") {
            EXPECT_EQ(number(path, "SELECT count(*) FROM RizareWorkoutEntity"), 1);
        }
    }
}

} // namespace
