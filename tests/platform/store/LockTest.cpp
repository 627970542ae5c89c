// An open store holds SQLite's locks on its file and its shared-memory journal for as long as it
// is open, whatever the file was before: another process that opens it sees it in use and
// leaves its journals alone, and can neither read nor write it; the connections of this process
// share it. Making the files owner-only must not cost those locks. A file another program holds
// when it is opened, whatever that program does with it, is waited for in one way, and stores
// opened together wait once for all.
#include "StoreFixture.h"

#include "store/OpeningTogether.h"
#include "support/AnotherProgram.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace store;

namespace {

// Whether another process finds a lock of this one anywhere on the file, in the way of taking it
// for itself. The look is taken from a child process: a descriptor this process opened and
// closed on the file would drop the very locks it looks for.
bool lockedAgainstOthers(const std::string& file) {
    int answer[2];
    if (::pipe(answer) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        char said = 'e';
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0) said = lock.l_type == F_UNLCK ? 'n' : 'y';
        if (::write(answer[1], &said, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    ::close(answer[1]);
    char said = 'e';
    if (child < 0 || ::read(answer[0], &said, 1) != 1) said = 'e';
    ::close(answer[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    EXPECT_NE(said, 'e') << "cannot look at the locks of " << file;
    return said == 'y';
}

// Another program on the file: this executable run again as that program
// (StoreOtherProgram.RunsItsStatement), a process of its own with a SQLite of its own. It runs
// one statement at once (no wait for a lock), tells SQLite's answer (SQLITE_ROW, SQLITE_DONE,
// SQLITE_BUSY...) and, when asked to hold, keeps its connection as it is until it is let go.
class OtherProgram : public testsupport::AnotherProgram {
public:
    OtherProgram(const std::string& file, const std::string& sql, bool hold)
        : AnotherProgram(
              "test_store", "StoreOtherProgram.RunsItsStatement",
              {{"STORE_OTHER_PATH", file}, {"STORE_OTHER_SQL", sql}, {"STORE_OTHER_HOLD", hold ? "1" : ""}}) {
        if (!hold) letGo();
    }
};

using testsupport::programOf;

int statementOfAnotherProgram(const std::string& file, const std::string& sql) {
    return OtherProgram(file, sql, false).answer();
}

TEST(StoreOtherProgram, RunsItsStatement) {
    const char* path = std::getenv("STORE_OTHER_PATH");
    const char* sql = std::getenv("STORE_OTHER_SQL");
    const char* hold = std::getenv("STORE_OTHER_HOLD");
    if (!path || !sql || !hold) GTEST_SKIP() << "runs only as another program of the lock tests";
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    // A backup under way, as the shell's ".backup" and ".restore" make one: its first page
    // copied, from the file into memory, or into the file from the one named after ".restore ".
    sqlite3* other = nullptr;
    sqlite3_backup* backup = nullptr;
    const std::string text = sql;
    if (rc == SQLITE_OK && (text == ".backup" || text.rfind(".restore ", 0) == 0)) {
        const bool into = text != ".backup";
        rc = sqlite3_open_v2(into ? text.substr(9).c_str() : ":memory:", &other,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            backup = into ? sqlite3_backup_init(db, "main", other, "main")
                          : sqlite3_backup_init(other, "main", db, "main");
        rc = backup ? sqlite3_backup_step(backup, 1) : SQLITE_ERROR;
        sql = "";
    }
    // Each statement of the text in turn; the answer is the last one's.
    for (const char* rest = sql; rc == SQLITE_OK && *rest;) {
        rc = sqlite3_prepare_v2(db, rest, -1, &s, &rest);
        if (rc != SQLITE_OK || !s) break;
        rc = sqlite3_step(s);
        sqlite3_finalize(s);
        s = nullptr;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) break;
        if (*rest) rc = SQLITE_OK;
    }
    if (!testsupport::AnotherProgram::tellTheTest(static_cast<unsigned char>(rc & 0xff))) ::_exit(1);
    if (*hold) testsupport::AnotherProgram::holdUntilLetGo();
    if (backup) sqlite3_backup_finish(backup);
    sqlite3_close_v2(other);
    sqlite3_close_v2(db);
    ::_exit(0);
}

mode_t modeOf(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class StoreLocks : public storetest::StoreTest {
protected:
    void saveWorkout(const std::shared_ptr<PersistentStore>& file, int number) {
        auto context = Context::createRoot(file);
        auto workout = context->insert("Workout");
        ASSERT_TRUE(workout);
        workout->setInt("localSessionId", number);
        ASSERT_TRUE(context->save());
    }
};

TEST_F(StoreLocks, AnOpenStoreHoldsItsLocksAndItsFilesAreOwnerOnly) {
    struct Case {
        const char* before;
        bool earlierStore; // a store that an earlier run closed
        bool journalsLeft; // ... and that a later run left with its journals, as a killed run does
    } cases[] = {
        {"no file", false, false}, {"a closed store", true, false}, {"a killed run's store", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::filesystem::remove(path());
        std::filesystem::remove(path() + "-wal");
        std::filesystem::remove(path() + "-shm");
        if (c.earlierStore) {
            auto earlier = newStore();
            ASSERT_TRUE(earlier->open());
            saveWorkout(earlier, 1);
            earlier->close();
        }
        if (c.journalsLeft) {
            // A run that ended without closing leaves the journals beside the file; these were
            // left readable by everybody.
            sqlite3* db = nullptr;
            int keep = 1;
            ASSERT_EQ(::sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            ::sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
            EXPECT_EQ(::sqlite3_exec(db, "SELECT count(*) FROM Workout", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            ::sqlite3_close_v2(db);
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (std::filesystem::exists(path() + suffix)) {
                ASSERT_EQ(::chmod((path() + suffix).c_str(), 0644), 0);
            }
        }
        if (c.journalsLeft) {
            ASSERT_TRUE(std::filesystem::exists(path() + "-wal"));
        }

        auto file = newStore();
        ASSERT_TRUE(file->open());
        saveWorkout(file, 3);
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(path() + suffix), 0600u) << suffix;
        EXPECT_TRUE(lockedAgainstOthers(path()));
        EXPECT_TRUE(lockedAgainstOthers(path() + "-shm"));
        file->close();
    }
}

TEST_F(StoreLocks, AnOpenStoreKeepsOtherProcessesOutAndItsOwnConnectionsIn) {
    auto file = newStore();
    ASSERT_TRUE(file->open());
    saveWorkout(file, 1);
    const std::string count = "SELECT count(*) FROM Workout";
    // Nothing another program does can make a save fail or keep its pages from the file.
    EXPECT_EQ(statementOfAnotherProgram(path(), count), SQLITE_BUSY);
    EXPECT_EQ(statementOfAnotherProgram(path(), "BEGIN IMMEDIATE"), SQLITE_BUSY);
    {
        // This process's own connections read and write as before, a second store as well.
        storetest::RawDb own(path());
        EXPECT_EQ(own.number(count), 1);
        EXPECT_TRUE(own.exec("BEGIN IMMEDIATE; COMMIT"));
        auto second = newStore();
        ASSERT_TRUE(second->open());
        EXPECT_EQ(Context::createRoot(second)->count(FetchRequest("Workout")), 1u);
        second->close();
    }
    EXPECT_EQ(statementOfAnotherProgram(path(), count), SQLITE_BUSY) << "still kept once they closed";
    saveWorkout(file, 2);

    file->close();
    EXPECT_EQ(statementOfAnotherProgram(path(), count), SQLITE_ROW);
    EXPECT_EQ(statementOfAnotherProgram(path(), "BEGIN IMMEDIATE"), SQLITE_DONE);
}

// Every way another program holds a store: it reads or writes it, in WAL or in a rollback
// journal that it switched the file to, or a backup from it or into it is under way.
struct Hold {
    const char* what;
    std::string sql; // what the other program runs and then keeps
};

std::vector<Hold> everyHold(const std::string& copy) {
    const std::string rollback = "PRAGMA journal_mode=DELETE; ";
    return {
        {"a writer", "BEGIN IMMEDIATE"},
        {"an exclusive writer", "BEGIN EXCLUSIVE"},
        {"a reader in a transaction", "BEGIN; SELECT count(*) FROM Workout"},
        {"a shell that read it and stays open", "SELECT count(*) FROM Workout"},
        {"a writer in a rollback journal", rollback + "BEGIN IMMEDIATE"},
        {"an exclusive writer in a rollback journal", rollback + "BEGIN EXCLUSIVE"},
        {"a reader in a rollback journal", rollback + "BEGIN; SELECT count(*) FROM Workout"},
        {"a backup from it", ".backup"},
        {"a backup into it", ".restore " + copy},
    };
}

class StoreHolds : public StoreLocks {
protected:
    void SetUp() override {
        auto earlier = newStore();
        ASSERT_TRUE(earlier->open());
        saveWorkout(earlier, 1);
        earlier->close();
        // What a backup into the store copies: the store as it is, some pages of it at a time.
        std::filesystem::copy_file(path(), copy());
    }
    std::string copy() const { return _dir.path() + "/copy.sqlite"; }
    // The other program has the hold it asked for.
    static ::testing::AssertionResult holds(const OtherProgram& other) {
        const int answer = other.answer();
        if (answer == SQLITE_ROW || answer == SQLITE_DONE || answer == SQLITE_OK)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "SQLite answered the other program " << answer;
    }
};

TEST_F(StoreHolds, AFileAnotherProgramHoldsIsNotOpenedAndThatProgramIsNamed) {
    for (const Hold& hold : everyHold(copy())) {
        SCOPED_TRACE(hold.what);
        OtherProgram other(path(), hold.sql, true);
        ASSERT_TRUE(holds(other));
        auto file = newStore();
        file->setLockWait(0.2);
        core::Error error;
        EXPECT_FALSE(file->open(&error));
        EXPECT_EQ(storeErrorCode(error), ErrorCode::InUse) << error.message;
        const std::string holder = "process " + std::to_string(other.pid());
        EXPECT_NE(error.message.find(path() + " is in use by another program ("), std::string::npos)
            << error.message;
        EXPECT_NE(error.message.find(holder + ")"), std::string::npos) << error.message;
        const std::optional<HeldFile> held = heldFileOf(error);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->file, path());
        ASSERT_EQ(held->holders.size(), 1u);
        EXPECT_EQ(held->holders.front().process, other.pid());
        EXPECT_EQ(held->holders.front().program, programOf(other.pid()));
        EXPECT_FALSE(file->isOpen());

        other.letGo();
        ASSERT_TRUE(file->open(&error)) << error.message;
        EXPECT_EQ(Context::createRoot(file)->count(FetchRequest("Workout")), 1u);
    }
}

// Other programs take and drop locks of their own all the while, on files of theirs, and the
// system's list of locks runs over several pages, which its reader is given one at a time as the
// list changes: the program that holds the store all along is named at every try all the same.
TEST_F(StoreHolds, AProgramThatHoldsAllAlongIsNamedWhileOthersTakeAndDropLocks) {
    OtherProgram other(path(), "BEGIN IMMEDIATE", true);
    ASSERT_TRUE(holds(other));
    // Processes of this test: the first keeps many locks (it says when it has them), the others
    // take and drop theirs without end. Each is killed at the end.
    constexpr int kLockers = 6;
    constexpr off_t kLocks = 100; // from each processor
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    std::vector<pid_t> lockers;
    bool kept = false;
    for (int i = 0; i < kLockers; ++i) {
        const std::string file = _dir.path() + "/locks" + std::to_string(i);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const auto lock = [fd](short type, off_t at) {
                struct flock range {};
                range.l_type = type;
                range.l_whence = SEEK_SET;
                range.l_start = at; // apart, so that the system keeps each lock on its own
                range.l_len = 1;
                (void)::fcntl(fd, F_SETLK, &range);
            };
            if (i == 0) {
                // From each processor in turn: the system lists each one's newest locks first, so
                // that the lock held all along comes after a page or more of these.
                cpu_set_t allowed;
                CPU_ZERO(&allowed);
                (void)::sched_getaffinity(0, sizeof allowed, &allowed);
                off_t n = 0;
                for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                    if (!CPU_ISSET(cpu, &allowed)) continue;
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    (void)::sched_setaffinity(0, sizeof one, &one);
                    for (const off_t end = n + kLocks; n < end; ++n)
                        lock(F_WRLCK, 2 * n);
                }
                if (::write(ready[1], "k", 1) != 1) ::_exit(1);
                for (;;)
                    ::pause();
            }
            for (;;)
                for (const short type : {F_WRLCK, F_UNLCK})
                    for (off_t n = 0; n < kLocks / 5; ++n)
                        lock(type, 2 * n);
        }
        if (child > 0) lockers.push_back(child);
        if (i > 0) continue;
        // The others come once the many locks are there, and hold no end of the pipe.
        ::close(ready[1]);
        char said = 0;
        kept = child > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
        if (!kept) break;
    }

    constexpr int kTries = 100;
    int named = 0;
    std::string last;
    for (int i = 0; kept && i < kTries; ++i) {
        auto file = newStore();
        file->setLockWait(0);
        core::Error error;
        EXPECT_FALSE(file->open(&error));
        const std::optional<HeldFile> held = heldFileOf(error);
        if (held && held->holders.size() == 1 && held->holders.front().process == other.pid())
            ++named;
        else
            last = error.message;
    }
    for (const pid_t locker : lockers) {
        ::kill(locker, SIGKILL);
        ::waitpid(locker, nullptr, 0);
    }
    ASSERT_TRUE(kept && lockers.size() == static_cast<size_t>(kLockers)) << "the locks were not taken";
    EXPECT_EQ(named, kTries) << last;
}

// The other program lets go while the opening waits: it opens then, whatever the hold was, and
// keeps every other program out from then on (in WAL again where the other had left a rollback
// journal).
TEST_F(StoreHolds, AHolderThatLetsGoWithinTheWaitIsWaitedForWhateverItsHold) {
    static constexpr auto kLetGoAfter = std::chrono::milliseconds(250);
    for (const Hold& hold : everyHold(copy())) {
        SCOPED_TRACE(hold.what);
        OtherProgram other(path(), hold.sql, true);
        ASSERT_TRUE(holds(other));
        auto file = newStore();
        file->setLockWait(30);
        const auto began = std::chrono::steady_clock::now();
        std::thread lettingGo([&other] {
            std::this_thread::sleep_for(kLetGoAfter);
            other.letGo();
        });
        core::Error error;
        const bool opened = file->open(&error);
        const auto took = std::chrono::steady_clock::now() - began;
        lettingGo.join();
        ASSERT_TRUE(opened) << error.message;
        // It could not have it before the other let go.
        EXPECT_GE(took, kLetGoAfter);
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_EQ(Context::createRoot(file)->count(FetchRequest("Workout")), 1u);
        EXPECT_EQ(storetest::RawDb(path()).text("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(statementOfAnotherProgram(path(), "SELECT count(*) FROM Workout"), SQLITE_BUSY);
        file->close();
    }
}

// Stores opened together (a launch's) wait for other programs once, all at the same time: each
// held one fails at once while the free ones are had (so a program that comes during the wait
// finds them taken), a holder that lets go within the wait is waited for, and after the one wait
// every store still held is named with each program that holds it.
TEST_F(StoreLocks, StoresOpenedTogetherAreWaitedForOnceAndEveryOneStillHeldIsNamed) {
    std::vector<std::string> files;
    std::vector<std::shared_ptr<PersistentStore>> stores;
    for (const char* name : {"kept", "let-go", "two", "free"}) {
        files.push_back(_dir.path() + "/" + name + ".sqlite");
        auto earlier = PersistentStore::create(files.back(), storetest::testModel());
        ASSERT_TRUE(earlier->open());
        saveWorkout(earlier, 1);
        earlier->close();
        stores.push_back(PersistentStore::create(files.back(), storetest::testModel()));
    }
    // A writer in a rollback journal, kept; a reader that lets go during the wait; two programs
    // that read, kept.
    OtherProgram writer(files[0], "PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE", true);
    OtherProgram lettingGo(files[1], "BEGIN; SELECT count(*) FROM Workout", true);
    OtherProgram reader(files[2], "BEGIN; SELECT count(*) FROM Workout", true);
    OtherProgram shell(files[2], "SELECT count(*) FROM Workout", true);
    for (const OtherProgram* other : {&writer, &lettingGo, &reader, &shell})
        ASSERT_TRUE(other->answer() == SQLITE_ROW || other->answer() == SQLITE_DONE) << other->answer();

    // A wait far longer than the test: it ends, as a launch's ends at a signal, through the
    // process's hook once the store let go has been had. A store that waited on its own, or a wait
    // that went on for each store in turn, would take the whole of it.
    constexpr double kWait = 120.0;
    const auto began = std::chrono::steady_clock::now();
    OpeningTogether together(kWait);
    for (size_t i = 0; i < stores.size(); ++i)
        EXPECT_EQ(stores[i]->open(), i == 3) << files[i];
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::duration<double>(kWait / 4))
        << "a held store waited on its own";
    EXPECT_EQ(statementOfAnotherProgram(files[3], "BEGIN IMMEDIATE"), SQLITE_BUSY)
        << "a program that came during the wait had the free store";
    std::thread letGo([&lettingGo] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        lettingGo.letGo();
    });
    PersistentStore::setWaitGoesOn([&stores] { return !stores[1]->isOpen(); });
    const std::vector<std::shared_ptr<PersistentStore>> held = together.wait();
    PersistentStore::setWaitGoesOn({});
    const auto took = std::chrono::steady_clock::now() - began;
    letGo.join();
    EXPECT_LT(took, std::chrono::duration<double>(kWait / 2)) << "not one wait for all";
    EXPECT_EQ(held, (std::vector<std::shared_ptr<PersistentStore>>{stores[0], stores[2]}));
    EXPECT_TRUE(stores[1]->isOpen());
    EXPECT_TRUE(stores[3]->isOpen());
    // The wait's own looks at the file closed none of its locks.
    EXPECT_EQ(statementOfAnotherProgram(files[1], "SELECT count(*) FROM Workout"), SQLITE_BUSY);

    // A wait that the hook ended names a program that held each store at its try, as the file
    // told it.
    const std::map<std::string, std::set<int64_t>> holdersOfFile = {{files[0], {writer.pid()}},
                                                                    {files[2], {reader.pid(), shell.pid()}}};
    const auto heldBy = [&](const std::shared_ptr<PersistentStore>& store) {
        std::set<int64_t> holders;
        const std::optional<HeldFile> held = heldFileOf(store->lastError().value_or(core::Error()));
        EXPECT_TRUE(held && held->file == store->path()) << store->path();
        if (held)
            for (const auto& holder : held->holders)
                holders.insert(holder.process);
        return holders;
    };
    for (const auto& store : held) {
        const std::set<int64_t> named = heldBy(store), all = holdersOfFile.at(store->path());
        ASSERT_EQ(named.size(), 1u) << store->path();
        EXPECT_EQ(all.count(*named.begin()), 1u) << store->path();
    }

    // A wait that is over names every program that holds each store still held.
    OpeningTogether over(0);
    for (const auto& store : held)
        EXPECT_FALSE(store->open());
    EXPECT_EQ(over.wait(), held);
    for (const auto& store : held)
        EXPECT_EQ(heldBy(store), holdersOfFile.at(store->path())) << store->path();
    const std::optional<core::Error> twoError = stores[2]->lastError();
    ASSERT_TRUE(twoError);
    EXPECT_NE(twoError->message.find(files[2] + " is in use by other programs (" + programOf(shell.pid()) +
                                     ", process "),
              std::string::npos)
        << twoError->message;
}

// The process's hook is asked between the looks of every wait for other programs, an opening's
// and that of stores opened together: once it answers that the wait is to end (the run ends), the
// wait is over at once, although there was much of it left, and the store held is told in use, as
// at the end of a wait, with the program that holds it.
TEST_F(StoreHolds, AWaitForAnotherProgramEndsAtOnceWhenTheHookSaysSo) {
    OtherProgram other(path(), "BEGIN IMMEDIATE", true);
    ASSERT_TRUE(holds(other));
    constexpr int kEndsAt = 3;
    int asked = 0;
    PersistentStore::setWaitGoesOn([&asked] { return ++asked < kEndsAt; });
    struct Case {
        const char* what;
        bool together;
    } cases[] = {{"an opening's own wait", false}, {"stores opened together", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        auto file = newStore();
        file->setLockWait(60);
        const auto began = std::chrono::steady_clock::now();
        core::Error error;
        if (c.together) {
            OpeningTogether together(60);
            EXPECT_FALSE(file->open());
            EXPECT_EQ(together.wait(), std::vector<std::shared_ptr<PersistentStore>>{file});
            error = file->lastError().value_or(core::Error());
        } else {
            EXPECT_FALSE(file->open(&error));
        }
        // Not one look more once the wait was to end, nor the rest of the 60 seconds.
        EXPECT_EQ(asked, kEndsAt);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
        EXPECT_EQ(storeErrorCode(error), ErrorCode::InUse) << error.message;
        const std::optional<HeldFile> held = heldFileOf(error);
        ASSERT_TRUE(held) << error.message;
        ASSERT_EQ(held->holders.size(), 1u) << error.message;
        EXPECT_EQ(held->holders.front().process, other.pid()) << error.message;
        EXPECT_FALSE(file->isOpen());
    }
    PersistentStore::setWaitGoesOn({});
}

} // namespace
