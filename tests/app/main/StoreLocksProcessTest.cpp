// The stores of a running application stay its own while it runs: every store it opened keeps
// SQLite's locks in the process, on the file and on its shared-memory journal, so that another
// program (sqlite3 in a terminal, Python's sqlite3, a backup) can neither read nor write a store
// meanwhile and leaves its journal where it is, a workout saved afterwards reaches the file by
// itself and survives the process being killed. Stores that other programs hold when the
// application starts, whatever they do with them, are waited for once, all together; every one
// still held is then named with the programs that hold it, on the console and in the window,
// before anything is trained, and the run stops. Meanwhile the window tells of the wait, and a
// signal or the window's end cuts it short. A program that keeps no lock on a store (between its
// transactions, in a rollback journal) is not seen, and comes to no harm.
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "XDisplayClient.h"

#include "support/AnotherProgram.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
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

// Another program on a store, besides this test: the test run again as that program
// (StoreHolder.HoldsItsStore), a process with a SQLite of its own. It runs its statements on
// the store, says SQLite's answer, and keeps its connection as it is until it is let go.
class HoldingProgram : public testsupport::AnotherProgram {
public:
    HoldingProgram(const std::string& store, const std::string& sql)
        : AnotherProgram("holder", "StoreHolder.HoldsItsStore",
                         {{"STORE_HOLDER_PATH", store}, {"STORE_HOLDER_SQL", sql}}) {}
    // Whether SQLite let it have what it asked for.
    bool holds() const { return answer() == SQLITE_ROW || answer() == SQLITE_DONE; }
};

TEST(StoreHolder, HoldsItsStore) {
    const char* path = std::getenv("STORE_HOLDER_PATH");
    const char* sql = std::getenv("STORE_HOLDER_SQL");
    if (!path || !sql) GTEST_SKIP() << "runs only as another program";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (!testsupport::AnotherProgram::tellTheTest(
            static_cast<unsigned char>(rc == SQLITE_OK ? SQLITE_DONE : rc & 0xff)))
        ::_exit(1);
    testsupport::AnotherProgram::holdUntilLetGo();
    sqlite3_close_v2(db);
    ::_exit(0);
}

// Whether another process has the store at `path` as the application's own: its hold, SQLite's
// shared range locked for writing (a connection that reads locks it for reading only). Asked of
// the system, without taking a lock.
bool lockedByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0x40000002; // SQLite's shared range, after its pending and reserved bytes
    range.l_len = 510;
    const bool locked = ::fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// A hold of this test on a store: its own connection, which runs the statements and keeps what
// they leave (a transaction, a read).
struct OwnHold {
    explicit OwnHold(const std::string& store, const std::string& sql) {
        answer = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (answer == SQLITE_OK) answer = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    ~OwnHold() { letGo(); }
    OwnHold(const OwnHold&) = delete;
    OwnHold& operator=(const OwnHold&) = delete;
    void letGo() {
        if (db) sqlite3_close_v2(std::exchange(db, nullptr));
    }
    sqlite3* db = nullptr;
    int answer = SQLITE_ERROR;
};

// Another program that backs a store up, a page a step, as Python's sqlite3 `backup` does with a
// pause between steps: the test run again as that program (StoreHolder.BacksUpItsStore). It takes
// one step and says SQLite's answer; its pause before the next one lasts until the test lets it
// go on (release()). Then it steps on, each step refused while the application holds the store,
// until its copy is whole.
class BackingUpProgram : public testsupport::AnotherProgram {
public:
    BackingUpProgram(const std::string& store, const std::string& copy)
        : AnotherProgram("backup", "StoreHolder.BacksUpItsStore",
                         {{"STORE_BACKUP_FROM", store}, {"STORE_BACKUP_TO", copy}}) {}
    bool began() const { return answer() == SQLITE_OK; }
};

TEST(StoreHolder, BacksUpItsStore) {
    const char* from = std::getenv("STORE_BACKUP_FROM");
    const char* to = std::getenv("STORE_BACKUP_TO");
    if (!from || !to) GTEST_SKIP() << "runs only as another program";
    sqlite3 *source = nullptr, *copy = nullptr;
    int rc = sqlite3_open_v2(from, &source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_open_v2(to, &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup* backup = rc == SQLITE_OK ? sqlite3_backup_init(copy, "main", source, "main") : nullptr;
    rc = backup ? sqlite3_backup_step(backup, 1) : SQLITE_ERROR;
    if (!testsupport::AnotherProgram::tellTheTest(static_cast<unsigned char>(rc & 0xff))) ::_exit(1);
    testsupport::AnotherProgram::holdUntilLetGo();
    using Clock = std::chrono::steady_clock;
    const auto givenUp = Clock::now() + std::chrono::seconds(Rizare::kWaitSeconds);
    while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && Clock::now() < givenUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = sqlite3_backup_step(backup, 1);
    }
    sqlite3_backup_finish(backup);
    sqlite3_close_v2(copy);
    sqlite3_close_v2(source);
    ::_exit(rc == SQLITE_DONE ? 0 : 1);
}

// The number that a statement such as "SELECT count(*) ..." answers; -1 with SQLite's answer in
// *rc when it answers none.
int countBy(sqlite3* db, const std::string& sql, int* rc = nullptr) {
    sqlite3_stmt* s = nullptr;
    int answer = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (answer == SQLITE_OK) answer = sqlite3_step(s);
    const int count = answer == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    if (rc) *rc = answer & 0xff;
    return count;
}

// Every store of a data folder, the application's first.
std::vector<std::string> storesIn(const std::string& data) {
    std::vector<std::string> stores;
    for (const std::string& folder : {data + "/Documents", data + "/Library/Application Support/Rizare"}) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(folder, ec))
            if (item.path().extension() == ".sqlite") found.push_back(item.path());
        std::sort(found.begin(), found.end());
        stores.insert(stores.end(), found.begin(), found.end());
    }
    return stores;
}

// The holds other programs take on a store, each in its own way: in a rollback journal that they
// switched the store to, a writer, an exclusive writer, a reader; and a shell that read it in WAL
// and stays open.
const char* const kRollback = "PRAGMA journal_mode=DELETE; ";
const std::string kHolds[] = {
    std::string(kRollback) + "BEGIN IMMEDIATE",
    std::string(kRollback) + "BEGIN EXCLUSIVE",
    std::string(kRollback) + "BEGIN; SELECT count(*) FROM sqlite_master",
    "SELECT count(*) FROM sqlite_master",
};

// The console's one line for stores held, in a run's messages: the first store named where the
// data folder's problem is named, then the others (in the order the run opened them), each with
// who holds it, then what to do.
::testing::AssertionResult saysHeld(const std::string& messages, const std::string& data,
                                    const std::vector<std::pair<std::string, std::string>>& held,
                                    const std::string& close) {
    const std::string prefix = "rizare: the data folder " + data + " cannot be used: ";
    const size_t at = messages.find(prefix);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no line for the data folder";
    const std::string line = messages.substr(at, messages.find('\n', at) - at);
    const auto fails = [&](const std::string& what) {
        return ::testing::AssertionFailure() << what << " in: " << line;
    };
    if (line.rfind(prefix + held.front().first + ": it is in use by " + held.front().second, 0) != 0)
        return fails(held.front().first + " not named first, as in use by " + held.front().second);
    for (size_t i = 1; i < held.size(); ++i)
        if (line.find("; " + held[i].first + ": it is in use by " + held[i].second) == std::string::npos)
            return fails(held[i].first + " not named with " + held[i].second);
    size_t named = 0;
    for (size_t in = line.find(": it is in use by "); in != std::string::npos;
         in = line.find(": it is in use by ", in + 1))
        ++named;
    if (named != held.size()) return fails(std::to_string(named) + " stores named");
    const std::string end = "; " + close + ", then start again";
    if (line.size() < end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0)
        return fails("not ending with \"" + end + "\"");
    return ::testing::AssertionSuccess();
}

using testsupport::programOf;

// How long each run took from the start until it ended, looked at every few milliseconds.
std::vector<double> secondsUntilEachEnds(std::vector<std::unique_ptr<Rizare>>& running,
                                         std::chrono::steady_clock::time_point began,
                                         const std::function<void(double)>& meanwhile) {
    std::vector<double> took(running.size(), -1);
    for (;;) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        meanwhile(now);
        bool all = true;
        for (size_t i = 0; i < running.size(); ++i) {
            if (took[i] < 0 && running[i]->ended()) took[i] = now;
            all = all && took[i] >= 0;
        }
        if (all || now > Rizare::kWaitSeconds) return took;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// When a run's messages first named each store as held (the first try of each store comes before
// the wait) and when its line named the data folder (after the wait), as seen from here; -1 until
// then.
struct HeldLines {
    double firstHeld = -1, folderNamed = -1;
    std::map<std::string, double> storesNamed;

    void lookAt(const std::string& err, double now) {
        if (folderNamed >= 0) return;
        const std::string messages = core::FileSystem::readFile(err).value_or("");
        std::istringstream lines(messages);
        const std::string store = "store: ", held = " is in use by ";
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find(held); line.rfind(store, 0) == 0 && at != std::string::npos)
                storesNamed.emplace(line.substr(store.size(), at - store.size()), now);
        if (firstHeld < 0 && !storesNamed.empty()) firstHeld = now;
        if (messages.find(" cannot be used: ") != std::string::npos) folderNamed = now;
    }
    // The seconds between the first store named and the last.
    double storesNamedWithin() const {
        double last = firstHeld;
        for (const auto& [path, at] : storesNamed)
            last = std::max(last, at);
        return last - firstHeld;
    }
};

// The stores held are named together, as each is first tried, before the one wait; with a wait a
// store (5 seconds), each would be named a wait after the one before. Half a wait a store is far
// beyond what a try takes on a busy machine (up to 0.85 s with four copies of this test on one
// core); the time the wait and the end take after the tries is the machine's.
constexpr double kHalfAWait = 2.5;

::testing::AssertionResult namedTogether(const HeldLines& lines) {
    const double within = lines.storesNamedWithin(),
                 bound = kHalfAWait * static_cast<double>(std::max<size_t>(lines.storesNamed.size(), 1) - 1);
    if (within <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lines.storesNamed.size() << " stores named within " << within
                                         << " s, not together (within " << bound << " s)";
}

// The alert's box, and the blue of its button's title.
constexpr uint32_t kAlertBox = 0xf8f8f8;
constexpr uint32_t kAlertButtonText = 0x007aff;
// The screen of the launch's wait for stores: its background, and the letters of its title.
constexpr uint32_t kWaitBackground = 0x252529;
constexpr uint32_t kWaitTitle = 0xfafafa;

// What the window shows of the launch: that the application waits for its data (the wait's
// screen over most of it, its title's letters, and no alert), the alert that comes after the
// wait, or something else (black while nothing is drawn).
enum class LaunchShows { Other, TheWait, TheAlert };
LaunchShows whatTheLaunchShows(XDisplayClient& x, XDisplayClient::WindowId window) {
    std::unordered_map<uint32_t, size_t> counts = x.colourCounts(window);
    size_t all = 0;
    for (const auto& [rgb, count] : counts)
        all += count;
    if (counts[kAlertBox] >= 20000) return LaunchShows::TheAlert;
    return all > 0 && counts[kWaitBackground] > all / 2 && counts[kWaitTitle] >= 200 ? LaunchShows::TheWait
                                                                                      : LaunchShows::Other;
}

bool showsTheWait(XDisplayClient& x, XDisplayClient::WindowId window) {
    return whatTheLaunchShows(x, window) == LaunchShows::TheWait;
}

// Another program holds stores of a data folder when the application starts, in any of the ways
// a program holds a store (in a rollback journal it switched the store to, too): the run waits
// once for all of them, not once a store, and then names every store still held with each
// program that holds it, in one line, and stops before anything is trained; in the window, its
// alert tells of them after that one wait, and "Quit", clicked as a person clicks it, ends the
// run. A holder that lets go within the wait, whatever its hold, is waited for and the run
// trains. The cases run side by side, each on a copy of the data folder of a first run.
TEST(StoreLocksProcess, StoresHeldInAnyWayAreWaitedForOnceAndEveryOneStillHeldIsNamed) {
    std::optional<VirtualDisplay> display;
    if (fs::exists(VirtualDisplay::kXvfb) && fs::exists("/usr/bin/xdotool")) display.emplace();
    const bool withWindow = display && !display->name().empty();
    if (display) {
        EXPECT_TRUE(withWindow) << display->why();
    }
    Scratch scratch;
    const std::string first = scratch / "first";
    Outcome made =
        run(scratch, "made", {"--headless", "--scale=1", "--data-dir", first, "--output", scratch / "o"});
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
    const std::vector<std::string> stores = storesIn(first);
    ASSERT_GE(stores.size(), 3u);
    ASSERT_EQ(stores.front(), first + "/Documents/rizare.sqlite");

    enum Run {
        EveryStoreKept,
        EveryStoreLetGo,
        OneLetGoOneKept,
        TwoPrograms,
        HoldTakenDuringTheWait,
        InTheWindow,
        kRuns
    };
    std::vector<std::string> data;
    // The same store in the folder of each run.
    const auto in = [&](int run, size_t store) { return data[run] + stores[store].substr(first.size()); };
    for (int i = 0; i < kRuns; ++i) {
        data.push_back(scratch / ("data" + std::to_string(i)));
        fs::copy(first, data.back(), fs::copy_options::recursive);
    }
    std::vector<std::unique_ptr<OwnHold>> kept, lettingGo;
    for (size_t s = 0; s < stores.size(); ++s) {
        kept.push_back(std::make_unique<OwnHold>(in(EveryStoreKept, s), kHolds[s % std::size(kHolds)]));
        lettingGo.push_back(std::make_unique<OwnHold>(in(EveryStoreLetGo, s), kHolds[s % std::size(kHolds)]));
    }
    kept.push_back(std::make_unique<OwnHold>(in(OneLetGoOneKept, 0), kHolds[0]));
    lettingGo.push_back(std::make_unique<OwnHold>(in(OneLetGoOneKept, 1), kHolds[2]));
    // Two programs read the account's store: this one and another.
    HoldingProgram other(in(TwoPrograms, 1), "BEGIN; SELECT count(*) FROM sqlite_master");
    ASSERT_TRUE(other.holds());
    const std::string otherProgram = programOf(other.pid());
    kept.push_back(std::make_unique<OwnHold>(in(TwoPrograms, 1), kHolds[3]));
    kept.push_back(std::make_unique<OwnHold>(in(HoldTakenDuringTheWait, 0), kHolds[1]));
    for (size_t s = 0; s < 3; ++s)
        kept.push_back(std::make_unique<OwnHold>(in(InTheWindow, s), kHolds[s]));
    for (const auto* holds : {&kept, &lettingGo})
        for (const auto& hold : *holds)
            ASSERT_EQ(hold->answer, SQLITE_OK) << sqlite3_errmsg(hold->db);

    std::vector<std::unique_ptr<Rizare>> running;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        const std::string name = "run" + std::to_string(i);
        if (i == InTheWindow && withWindow)
            running.push_back(
                std::make_unique<Rizare>(scratch, name, std::vector<std::string>{},
                                         windowOn(display->name(), {{"RIZARE_DATA_DIR", data[i]}})));
        else
            running.push_back(std::make_unique<Rizare>(
                scratch, name,
                std::vector<std::string>{"--headless", "--scale=1", "--data-dir", data[i], "--output",
                                         scratch / ("out" + std::to_string(i))}));
    }
    // At 2 s the holders that let go do; from 3 s, once the run has it open, a program tries to
    // write the account's store, free when the run started. The window is looked at every tenth of a
    // second until its alert shows, and then its "Quit" is pressed as a person presses it.
    int takenDuringTheWait = -1;
    double triedAt = 0;
    std::optional<XDisplayClient> x;
    if (withWindow) x.emplace(display->name());
    double lookedAt = 0, alertAfter = -1, waitShownAfter = -1;
    // How long the window run's main thread was at work (run or waited to run) from when it named
    // a store held until its alert showed.
    double heldSeenAt = -1, busyAtHeld = 0, busyAtAlert = 0;
    std::thread quitting;
    ::testing::AssertionResult quit = ::testing::AssertionSuccess();
    std::vector<HeldLines> lines(kRuns);
    const std::vector<double> took = secondsUntilEachEnds(running, began, [&](double now) {
        for (int i = 0; i < kRuns; ++i)
            lines[i].lookAt(scratch / ("run" + std::to_string(i) + ".err"), now);
        // Tried once the run has it open: on a busy machine the run may not have opened its
        // stores at 3 s yet (a try before would hold the store itself for a moment).
        if (now >= 3 && takenDuringTheWait < 0 && now - triedAt >= 0.05 &&
            !running[HoldTakenDuringTheWait]->ended()) {
            triedAt = now;
            if (lockedByAnother(in(HoldTakenDuringTheWait, 1)))
                takenDuringTheWait = OwnHold(in(HoldTakenDuringTheWait, 1), "BEGIN IMMEDIATE").answer;
        }
        if (now >= 2)
            for (const auto& hold : lettingGo)
                hold->letGo();
        if (!x || alertAfter >= 0 || now - lookedAt < 0.1) return;
        lookedAt = now;
        if (heldSeenAt < 0 && lines[InTheWindow].firstHeld >= 0) {
            heldSeenAt = now;
            busyAtHeld = mainThreadBusySeconds(running[InTheWindow]->pid());
        }
        const XDisplayClient::WindowId rizare = x->windowTitled("Rizare");
        if (rizare == 0) return;
        if (waitShownAfter < 0 && showsTheWait(*x, rizare)) waitShownAfter = now;
        if (x->pixelsOfColour(rizare, kAlertBox) < 20000) return;
        alertAfter = now;
        busyAtAlert = mainThreadBusySeconds(running[InTheWindow]->pid());
        // Pressed on a thread of its own: the runs' ends are timed here meanwhile.
        quitting = std::thread([&quit, shown = display->name(), pid = running[InTheWindow]->pid()] {
            quit = pressAsAPerson({shown}, {"Quit",
                                            [](XDisplayClient& x, XDisplayClient::WindowId rizare) {
                                                return x.centreOfColour(rizare, kAlertButtonText);
                                            },
                                            [pid] { return processState(pid) == 0; }});
        });
    });
    if (quitting.joinable()) quitting.join();
    EXPECT_EQ(takenDuringTheWait, SQLITE_BUSY) << "the store was not the run's during the wait";
    if (withWindow) {
        // The wait told in the window while it lasts, not a black window until the alert. How
        // soon after it began is the machine's: where the window showed nothing of it, its main
        // thread was at work through the wait (its first frame on a busy machine), not asleep in it.
        if (waitShownAfter >= 0) {
            EXPECT_LT(waitShownAfter, alertAfter);
        } else {
            const double share = (busyAtAlert - busyAtHeld) / std::max(alertAfter - heldSeenAt, 0.1);
            EXPECT_GE(share, 0.5) << "the window did not show the wait, and rizare's main thread was at work for "
                                  << share << " of it";
        }
        // After the one wait, not before, nor one wait a store later.
        EXPECT_GE(alertAfter, 5.0);
        EXPECT_GE(lines[InTheWindow].firstHeld, 0);
        EXPECT_EQ(lines[InTheWindow].storesNamed.size(), 3u);
        EXPECT_TRUE(namedTogether(lines[InTheWindow]));
        EXPECT_TRUE(quit);
    }

    const std::string us = programOf(::getpid()) + ", process " + std::to_string(::getpid());
    const std::string byUs = "another program (" + us + ")";
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE("run " + std::to_string(i) + ", " + std::to_string(took[i]) + " s, a store named at " +
                     std::to_string(lines[i].firstHeld) + " s, the folder at " +
                     std::to_string(lines[i].folderNamed) + " s");
        Outcome o = running[i]->wait();
        if (i == InTheWindow && !withWindow) continue;
        if (i == EveryStoreLetGo) {
            EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
            EXPECT_GE(took[i], 2.0);
            EXPECT_EQ(storedWorkouts(data[i]).size(), 2u);
            EXPECT_EQ(journalsIn(data[i]), std::vector<std::string>{});
            continue;
        }
        EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
        // One wait of 5 seconds for all, not one a store.
        EXPECT_GE(took[i], 5.0);
        if (i != InTheWindow) {
            // (The window's alert tells it there.)
            EXPECT_GE(lines[i].firstHeld, 0);
            EXPECT_GE(lines[i].folderNamed, 0);
            EXPECT_TRUE(namedTogether(lines[i]));
        }
        std::vector<std::pair<std::string, std::string>> named;
        std::string close = "close that program";
        switch (i) {
        case EveryStoreKept:
            for (size_t s = 0; s < stores.size(); ++s)
                named.emplace_back(in(i, s), byUs);
            break;
        case OneLetGoOneKept:
        case HoldTakenDuringTheWait:
            named.emplace_back(in(i, 0), byUs);
            break;
        case InTheWindow:
            for (size_t s = 0; s < 3; ++s)
                named.emplace_back(in(i, s), byUs);
            break;
        case TwoPrograms: {
            // Both, in the order the system lists their locks as the wait ends (the line of the
            // store's first try may list them in another order).
            const std::string them = otherProgram + ", process " + std::to_string(other.pid());
            const std::string prefix = "rizare: the data folder " + data[i] + " cannot be used: ";
            const size_t line = o.err.find(prefix);
            const bool weFirst = line != std::string::npos &&
                                 o.err.substr(line, o.err.find('\n', line) - line).find(us + "; " + them) !=
                                     std::string::npos;
            named.emplace_back(in(i, 1),
                               "other programs (" + (weFirst ? us + "; " + them : them + "; " + us) + ")");
            close = "close those programs";
            break;
        }
        }
        EXPECT_TRUE(saysHeld(o.err, data[i], named, close));
        EXPECT_EQ(o.out.find("step: train the day\n"), std::string::npos) << o.out;
        EXPECT_EQ(storedWorkouts(data[i]).size(), 1u);
    }
}

// How long the launch waits for stores held, all of them together.
constexpr double kStoresWait = 5.0;

// The launch's waits for stores held, cut short: a signal (SIGTERM, SIGINT, SIGHUP) or the
// window's end (another program destroys it) while the run waits for a store that another
// program holds (the stores opened together, or the legacy store of an earlier version, which is
// opened on its own) ends the wait at once, and the run with it, before the wait could have been
// over: by that signal, or with status 1 after its line for the window destroyed. Nothing is
// trained, and every store the run had opened is closed as one file. Until then the window shows
// the wait. The cases run side by side, each on a copy of the data folder of a first run, each
// window on a display of its own.
TEST(StoreLocksProcess, ASignalOrTheWindowsEndDuringTheWaitForHeldStoresEndsTheRunAtOnce) {
    const std::string application = "Documents/rizare.sqlite";
    const std::string legacy = "Library/Application Support/Rizare/rizareapp.sqlite";
    struct Case {
        std::string name;
        const std::string& held; // below the data folder
        int signal;              // 0: another program destroys the window (xdotool windowclose)
        bool inWindow;
    };
    std::vector<Case> cases = {{"SIGTERM", application, SIGTERM, false},
                               {"SIGINT", application, SIGINT, false},
                               {"SIGHUP", application, SIGHUP, false}};
    if (fs::exists(VirtualDisplay::kXvfb) && fs::exists("/usr/bin/xdotool")) {
        cases.push_back({"SIGTERM-in-the-window", application, SIGTERM, true});
        cases.push_back({"window-destroyed", application, 0, true});
        // Its wait begins where nothing else tells of it: the window shows it.
        cases.push_back({"SIGTERM-in-the-window-legacy-store", legacy, SIGTERM, true});
    }
    Scratch scratch;
    const std::string first = scratch / "first";
    Outcome made =
        run(scratch, "made", {"--headless", "--scale=1", "--data-dir", first, "--output", scratch / "o"});
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;

    struct Running {
        std::string data;
        std::unique_ptr<OwnHold> hold;
        std::unique_ptr<VirtualDisplay> display;
        std::unique_ptr<XDisplayClient> x;
        std::unique_ptr<Rizare> rizare;
        HeldLines lines;
        // When its wait was seen to have begun (its store named as held, or the window showing
        // the wait), when it was acted on, when it began its end (a signal's run ends at once; a
        // run whose window is gone says so first, then closes its stores and exits), when it
        // ended.
        double waitSeen = -1, actedAt = -1, lookedAt = 0, ending = -1;
        std::atomic<double> endedAt = -1;
        // In the window: when the window was first found, and when it showed the alert that
        // comes after the wait.
        double windowSeen = -1, alertSeen = -1;
        // When each look before its end was, and the seconds the run had been at work (run, or
        // waited to run) by then; in the window, with those of its display's server, whose work
        // on what the run asks of it (its drawing, its window's end) is the run's.
        std::vector<std::pair<double, double>> atWork;
        std::string said; // xdotool's
        // How long the window is looked at for the wait: a while, and on while the run is at
        // work (a launch on a loaded machine).
        long pid = 0;
        testsupport::Patience patience = patienceWith(pid, kStoresWait * 4);
    };
    std::vector<Running> runs(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        Running& r = runs[i];
        r.data = scratch / ("data-" + cases[i].name);
        fs::copy(first, r.data, fs::copy_options::recursive);
        const std::string held = r.data + "/" + cases[i].held;
        if (&cases[i].held == &legacy) {
            ASSERT_TRUE(fs::copy_file(LEGACY_STORE_WITH_USERS, held));
        }
        r.hold = std::make_unique<OwnHold>(held, "BEGIN IMMEDIATE");
        ASSERT_EQ(r.hold->answer, SQLITE_OK) << sqlite3_errmsg(r.hold->db);
        if (!cases[i].inWindow) continue;
        r.display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(r.display->name().empty()) << r.display->why();
    }
    const auto began = std::chrono::steady_clock::now();
    for (size_t i = 0; i < cases.size(); ++i) {
        Running& r = runs[i];
        if (cases[i].inWindow)
            r.rizare = std::make_unique<Rizare>(scratch, cases[i].name, std::vector<std::string>{},
                                                windowOn(r.display->name(), {{"RIZARE_DATA_DIR", r.data}}));
        else
            r.rizare = std::make_unique<Rizare>(scratch, cases[i].name,
                                                std::vector<std::string>{"--headless", "--scale=1",
                                                                         "--data-dir", r.data, "--output",
                                                                         scratch / ("out-" + cases[i].name)});
    }
    const auto secondsSince = [began] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    // Each run's end as it comes, however long a look of the loop below takes.
    std::vector<std::thread> watching;
    for (Running& r : runs)
        watching.emplace_back([&r, &secondsSince] {
            // What it did until its end is looked at while it runs: the threads of an ended
            // process are gone.
            testsupport::WorkSeen seen, served;
            for (;;) {
                const double now = secondsSince();
                const double atWork =
                    seen.look(r.rizare->pid()) + (r.display ? served.look(r.display->pid()) : 0.0);
                if (r.rizare->endsWithin(0) || now > Rizare::kWaitSeconds) break;
                r.atWork.emplace_back(now, atWork);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            (void)r.rizare->endsWithin(Rizare::kWaitSeconds);
            r.endedAt = secondsSince();
        });
    // Each run is acted on once its wait has begun: without a window once it has named its store
    // as held (the first try, right before the wait), in the window once the window shows the
    // wait (or, should it not, after a while and once the run sits idle, so that the run ends all
    // the same).
    for (bool all = false; !all;) {
        const double now = secondsSince();
        all = true;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            Running& r = runs[i];
            all = all && r.endedAt >= 0;
            r.lines.lookAt(scratch / (c.name + ".err"), now);
            if (r.actedAt >= 0 && r.ending < 0 &&
                (c.signal != 0
                     ? r.endedAt >= 0
                     : core::FileSystem::readFile(scratch / (c.name + ".err"))
                               .value_or("")
                               .find(" is gone (another program destroyed it)") != std::string::npos))
                r.ending = now;
            if (r.actedAt >= 0 || r.endedAt >= 0) continue;
            if (!c.inWindow) {
                if (r.lines.firstHeld < 0) continue;
                r.waitSeen = r.lines.firstHeld;
            } else {
                if (now - r.lookedAt < 0.05) continue;
                r.lookedAt = now;
                if (!r.x) r.x = std::make_unique<XDisplayClient>(r.display->name());
                const XDisplayClient::WindowId window = r.x->windowTitled("Rizare");
                if (window != 0 && r.windowSeen < 0) r.windowSeen = now;
                const LaunchShows shows = window != 0 ? whatTheLaunchShows(*r.x, window) : LaunchShows::Other;
                if (shows == LaunchShows::TheWait) r.waitSeen = now;
                if (shows == LaunchShows::TheAlert && r.alertSeen < 0) r.alertSeen = now;
                r.pid = r.rizare->pid();
                // Once the alert shows, the wait is over, seen or not.
                if (r.waitSeen < 0 && r.alertSeen < 0 && r.patience.goesOn()) continue;
                if (c.signal == 0 && runTool(scratch, {"xdotool", "windowclose", std::to_string(window)},
                                             {{"DISPLAY", r.display->name()}}, &r.said) != 0)
                    r.said = "xdotool: " + r.said;
            }
            if (c.signal != 0) r.rizare->signal(c.signal);
            r.actedAt = now;
        }
        if (now > Rizare::kWaitSeconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& t : watching)
        t.join();
    // The stores' journals are this test's own while it holds them.
    for (Running& r : runs)
        r.hold->letGo();

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Running& r = runs[i];
        SCOPED_TRACE(c.name + ": its window found at " + std::to_string(r.windowSeen) + " s, a store named at " +
                     std::to_string(r.lines.firstHeld) + " s, its alert seen at " + std::to_string(r.alertSeen) +
                     " s, its wait seen at " + std::to_string(r.waitSeen) + " s, acted on at " +
                     std::to_string(r.actedAt) + " s, its end begun at " + std::to_string(r.ending) +
                     " s, ended at " + std::to_string(r.endedAt.load()) + " s");
        Outcome o = r.rizare->wait();
        ASSERT_GE(r.actedAt, 0) << "no store named as held\n" << o.err;
        ASSERT_GE(r.waitSeen, 0) << (c.inWindow ? "the window did not show the wait"
                                                : "no store named as held");
        // At once, not after the wait: a run that sat the wait out would sleep through the rest
        // of it, where a run that ends at once is at work (or waits for the processor, on a busy
        // machine) until its end begins, or waits on its display's server while that is at work
        // for it, but for its short waits on the disk.
        // A signal's run ends there; a run whose window is gone goes on to end as any other
        // (a sanitizer's look at its memory then waits on a program of its own).
        EXPECT_GE(r.ending, 0);
        const double until = c.signal != 0 ? r.endedAt.load() : r.ending;
        const auto acted = std::find_if(r.atWork.begin(), r.atWork.end(),
                                        [&r](const auto& look) { return look.first >= r.actedAt; });
        const auto last = std::find_if(r.atWork.rbegin(), r.atWork.rend(),
                                       [until](const auto& look) { return look.first <= until; });
        if (acted != r.atWork.end() && last != r.atWork.rend() && last->first > acted->first) {
            const double idle = (last->first - acted->first) - (last->second - acted->second);
            EXPECT_LT(idle, kStoresWait / 2) << "from " << acted->first << " s to " << last->first << " s";
        }
        if (c.signal != 0) {
            EXPECT_TRUE(o.endedBy(c.signal)) << "exited " << o.exited << " status " << o.status << "\n"
                                             << o.err;
        } else {
            EXPECT_EQ(r.said.find("xdotool: "), std::string::npos) << r.said;
            EXPECT_TRUE(o.exited && o.status == 1) << "exited " << o.exited << " status " << o.status << "\n"
                                                   << o.err;
            EXPECT_NE(o.err.find("rizare: the window on the X display \"" + r.display->name() +
                                 "\" is gone (another program destroyed it); the run ends as when its window "
                                 "closes (a workout in progress is kept)"),
                      std::string::npos)
                << o.err;
        }
        EXPECT_EQ(o.out.find("step: start the day\n"), std::string::npos) << o.out;
        EXPECT_EQ(storedWorkouts(r.data).size(), 1u);
        // A run that has not ended its own way this long after a signal is ended by it, whatever
        // it does (a stop is always heard): on a machine that slow its stores can still have
        // been closing, and their journals stay, to be taken in whole at the next open.
        constexpr double kSignalsAnswerTime = 10.0;
        if (c.signal != 0 && r.endedAt.load() - r.actedAt >= kSignalsAnswerTime) {
            for (const std::string& journal : journalsIn(r.data)) {
                OwnHold opened(journal.substr(0, journal.rfind('-')), "PRAGMA quick_check");
                EXPECT_EQ(opened.answer, SQLITE_OK) << journal;
            }
        }
        EXPECT_EQ(journalsIn(r.data), std::vector<std::string>{});
    }
}

// Two holds that keep no lock on a store in a rollback journal: a backup from it between two of
// its steps (another program), and a shell that read it and stays open with no transaction (this
// test). SQLite's programs tell each other what they do with a file by its locks alone, and these
// hold none: they are not seen, and the run trains at once, without a wait. Meanwhile they are kept
// out as any other program is (the shell's next read is told that the store is locked); afterwards
// the shell reads the run's workout, and the backup, refused until the run has ended, begins anew
// and copies the store whole, the run's workout with it.
TEST(StoreLocksProcess, HoldsThatKeepNoLockAreNotWaitedForAndComeToNoHarm) {
    Scratch scratch;
    const std::string first = scratch / "first";
    Outcome made =
        run(scratch, "made", {"--headless", "--scale=1", "--data-dir", first, "--output", scratch / "o"});
    ASSERT_TRUE(made.exited && made.status == 0) << made.out << made.err;
    const std::vector<std::pair<std::string, std::string>> runs = {{"backed-up", scratch / "backed-up"},
                                                                   {"read", scratch / "read"}};
    for (const auto& [name, data] : runs) {
        fs::copy(first, data, fs::copy_options::recursive);
        EXPECT_EQ(OwnHold(data + "/Documents/rizare.sqlite", "PRAGMA journal_mode=DELETE").answer, SQLITE_OK);
    }
    const std::string backedUp = runs[0].second + "/Documents/rizare.sqlite";
    const std::string read = runs[1].second + "/Documents/rizare.sqlite";
    const std::string copy = scratch / "copy.sqlite";
    BackingUpProgram backup(backedUp, copy);
    ASSERT_TRUE(backup.began()) << backup.answer();
    OwnHold shell(read, "SELECT count(*) FROM RizareWorkoutEntity");
    ASSERT_EQ(shell.answer, SQLITE_OK) << sqlite3_errmsg(shell.db);
    EXPECT_EQ(lockHolder(backedUp), 0);
    EXPECT_EQ(lockHolder(read), 0);

    std::vector<std::unique_ptr<Rizare>> running;
    for (const auto& [name, data] : runs)
        running.push_back(
            std::make_unique<Rizare>(scratch, name,
                                     std::vector<std::string>{"--headless", "--scale=1", "--data-dir", data,
                                                              "--output", scratch / ("out-" + name)},
                                     Start{.stopAfter = {"-first-set.png"}}));
    for (const auto& rizare : running)
        ASSERT_TRUE(rizare->comesToAStop()) << rizare->wait(5).err;
    // In the first set each run has its store: the backup steps on meanwhile, and the shell reads.
    backup.release();
    int rc = SQLITE_OK;
    EXPECT_EQ(countBy(shell.db, "SELECT count(*) FROM RizareWorkoutEntity", &rc), -1);
    EXPECT_EQ(rc, SQLITE_BUSY) << "the shell read the store while the run had it";
    for (const auto& rizare : running)
        rizare->resume();
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].first);
        Outcome o = running[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_EQ(o.err.find(" is in use by "), std::string::npos) << "waited for\n" << o.err;
        EXPECT_EQ(storedWorkouts(runs[i].second).size(), 2u);
    }

    EXPECT_EQ(countBy(shell.db, "SELECT count(*) FROM RizareWorkoutEntity"), 2);
    backup.letGo();
    sqlite3* copied = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &copied, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(copied, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    EXPECT_EQ(countBy(copied, "SELECT count(*) FROM RizareWorkoutEntity"), 2);
    sqlite3_close_v2(copied);
}

} // namespace
