// The stores of a running application stay its own while it runs: every store it opened keeps
// SQLite's locks in the process, on the file and on its shared-memory journal, so that another
// program (sqlite3 in a terminal, Python's sqlite3, a backup) can neither read nor write a store
// meanwhile and leaves its journal where it is, a workout saved afterwards reaches the file by
// itself and survives the process being killed. A store that another program holds when the
// application starts is named with that program before anything is trained, and the run stops.
#include "RizareProcess.h"
#include "StoredWorkouts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace rizaretest;

// The process that holds a lock anywhere on the file, which another process could then not take
// for itself: 0 when there is none, -1 when the file cannot be looked at. (This process holds no
// lock on the application's files, so closing its descriptor costs nothing.)
pid_t lockHolder(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    pid_t holder = -1;
    if (::fcntl(fd, F_GETLK, &lock) == 0) holder = lock.l_type == F_UNLCK ? 0 : lock.l_pid;
    ::close(fd);
    return holder;
}

// The stores in the data folder that the running application has read in their WAL journal
// mode, which keeps a "-shm" journal beside each: the application's in Documents, the account's
// and the badges' in Application Support. (A store made new in this run turns to that mode
// when it is next read.)
std::vector<std::string> storesReadIn(const std::string& data) {
    std::vector<std::string> stores;
    for (const std::string& folder : {data + "/Documents", data + "/Library/Application Support/Rizare"}) {
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(folder, ec))
            if (item.path().extension() == ".sqlite" && fs::exists(item.path().string() + "-shm"))
                stores.push_back(item.path());
    }
    std::sort(stores.begin(), stores.end());
    return stores;
}

// Every store the running application has read holds its locks in that process: on the file
// and on its "-shm" journal.
void expectEveryStoreLockedBy(const Rizare& rizare, const std::string& data, size_t atLeast) {
    const std::vector<std::string> stores = storesReadIn(data);
    ASSERT_GE(stores.size(), atLeast);
    EXPECT_EQ(stores.front(), data + "/Documents/rizare.sqlite");
    for (const std::string& store : stores) {
        EXPECT_EQ(lockHolder(store), rizare.pid()) << store;
        EXPECT_EQ(lockHolder(store + "-shm"), rizare.pid()) << store << "-shm";
    }
}

// What `sqlite3 FILE "..."` does with one statement: an ordinary connection that runs it and
// closes, without waiting for a lock (as the shell does). SQLite's answer: SQLITE_ROW,
// SQLITE_DONE, or SQLITE_BUSY for a store that another process holds.
int statementBySQLite(const std::string& store, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return rc & 0xff;
}

TEST(StoreLocksProcess, AReaderMeanwhileLeavesTheJournalAndAWorkoutSavedAfterItSurvivesAKill) {
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string main = data + "/Documents/rizare.sqlite";
    {
        Rizare killed(scratch, "killed",
                      {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "killed"},
                      {.stopAfter = {"-first-set.png", "-outcome.png"}});
        // In the first set of the day: every store is open. The child holds there.
        ASSERT_TRUE(killed.comesToAStop()) << killed.wait(5).err;
        {
            SCOPED_TRACE("a first launch");
            // The application's store, the account's and the sync record's.
            expectEveryStoreLockedBy(killed, data, 3);
        }
        // Neither a reader nor a writer gets in, at any store; each leaves the journals alone.
        for (const std::string& store : storesReadIn(data)) {
            EXPECT_EQ(statementBySQLite(store, "SELECT count(*) FROM sqlite_master"), SQLITE_BUSY) << store;
            EXPECT_EQ(statementBySQLite(store, "BEGIN IMMEDIATE"), SQLITE_BUSY) << store;
        }
        EXPECT_TRUE(fs::exists(main + "-wal"));
        EXPECT_TRUE(fs::exists(main + "-shm"));

        // The day's workout is stored once the summary is closed: in the file itself, which no
        // reader kept it from. Then the process is killed.
        killed.resume();
        ASSERT_TRUE(killed.comesToAStop()) << killed.wait(5).err;
        EXPECT_EQ(storedWorkouts(data).size(), 1u);
        killed.signal(SIGKILL);
        Outcome o = killed.wait();
        EXPECT_TRUE(o.endedBy(SIGKILL)) << o.out << o.err;
    }

    Rizare next(scratch, "next",
                {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "next"},
                {.stopAfter = {"-first-set.png"}});
    ASSERT_TRUE(next.comesToAStop()) << next.wait(5).err;
    {
        SCOPED_TRACE("a launch on the stores of an earlier run");
        // The badges' store too.
        expectEveryStoreLockedBy(next, data, 4);
    }
    next.resume();
    Outcome o = next.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
    EXPECT_NE(report(scratch / "next").find("workouts stored before the demonstration: 1"), std::string::npos)
        << report(scratch / "next");
}

// Another program (this test, with the SQLite of any program) holds one store of a data folder
// when the application starts: a write transaction, a read transaction (which would keep every
// save in the journal, out of the file), or a shell that read it once and stays open. Each run
// names the store and the program in one line and stops (status 1) before anything is trained;
// once the program has let go, the next run trains and stores the day. The cases run side by
// side, each on a copy of the data folder of a first run.
TEST(StoreLocksProcess, AStoreAnotherProgramHoldsAtTheStartIsNamedBeforeAnyTrainingAndTheNextRunTrains) {
    Scratch scratch;
    const std::string first = scratch / "first";
    Outcome made =
        run(scratch, "made", {"--headless", "--scale=1", "--data-dir", first, "--output", scratch / "o"});
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
    ASSERT_EQ(storedWorkouts(first).size(), 1u);

    struct Case {
        const char* store; // below the data folder
        const char* sql;   // what the other program runs and then keeps
    } cases[] = {
        {"Documents/rizare.sqlite", "BEGIN IMMEDIATE"},
        {"Documents/rizare.sqlite", "BEGIN; SELECT count(*) FROM RizareWorkoutEntity"},
        {"Library/Application Support/Rizare/ZVCoreDataUser.sqlite", "BEGIN EXCLUSIVE"},
        {"Library/Application Support/Rizare/ZVCoreDataUserGamificationAware.sqlite",
         "SELECT count(*) FROM sqlite_master"},
    };
    std::vector<sqlite3*> holders;
    std::vector<std::unique_ptr<Rizare>> running;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string data = scratch / ("data" + std::to_string(i));
        fs::copy(first, data, fs::copy_options::recursive);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((data + "/" + cases[i].store).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        holders.push_back(db);
        ASSERT_EQ(sqlite3_exec(db, cases[i].sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << cases[i].sql << ": " << sqlite3_errmsg(db);
        running.push_back(std::make_unique<Rizare>(
            scratch, "held" + std::to_string(i),
            std::vector<std::string>{"--headless", "--scale=1", "--data-dir", data, "--output",
                                     scratch / ("held-out" + std::to_string(i))}));
    }
    const std::string us = "process " + std::to_string(::getpid()) + ")";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].store) + ", held by " + cases[i].sql);
        const std::string data = scratch / ("data" + std::to_string(i));
        const std::string store = data + "/" + cases[i].store;
        Outcome o = running[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        const std::string line = "rizare: the data folder " + data + " cannot be used: " + store +
                                 ": it is in use by another program (";
        const size_t at = o.err.find(line);
        ASSERT_NE(at, std::string::npos) << o.err;
        const std::string said = o.err.substr(at, o.err.find('\n', at) - at);
        EXPECT_NE(said.find(us + "; close that program, then start again"), std::string::npos) << said;
        EXPECT_EQ(o.out.find("step: train the day\n"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("step: start the day\n"), std::string::npos) << o.out;
        EXPECT_EQ(storedWorkouts(data).size(), 1u);
    }
    for (sqlite3* db : holders)
        sqlite3_close_v2(db);

    running.clear();
    for (size_t i = 0; i < std::size(cases); ++i)
        running.push_back(std::make_unique<Rizare>(
            scratch, "next" + std::to_string(i),
            std::vector<std::string>{"--headless", "--scale=1", "--data-dir",
                                     scratch / ("data" + std::to_string(i)), "--output",
                                     scratch / ("next-out" + std::to_string(i))}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].store) + ", let go");
        Outcome o = running[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_NE(report(scratch / ("next-out" + std::to_string(i))).find("(as expected)"),
                  std::string::npos);
        EXPECT_EQ(storedWorkouts(scratch / ("data" + std::to_string(i))).size(), 2u);
        EXPECT_EQ(journalsIn(scratch / ("data" + std::to_string(i))), std::vector<std::string>{});
    }
}

} // namespace
