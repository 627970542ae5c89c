// The stores of a running application stay its own while it runs: every store it opened keeps
// SQLite's locks in the process, on the file and on its shared-memory journal, so that another
// program reading a store meanwhile (sqlite3 in a terminal, a backup) sees it in use, leaves its
// journal where it is, and a workout saved afterwards survives the process being killed.
#include "RizareProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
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

// What `sqlite3 rizare.sqlite "select ..."` does: an ordinary connection that reads and closes.
int workoutsReadBySQLite(const std::string& store) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM \"RizareWorkoutEntity\"", -1, &s, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return count;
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
        EXPECT_EQ(workoutsReadBySQLite(main), 0);
        EXPECT_TRUE(fs::exists(main + "-wal"));
        EXPECT_TRUE(fs::exists(main + "-shm"));

        // The day's workout is stored once the summary is closed; then the process is killed.
        killed.resume();
        ASSERT_TRUE(killed.comesToAStop()) << killed.wait(5).err;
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

} // namespace
