// An open store holds SQLite's locks on its file and its shared-memory journal for as long as it
// is open, whatever the file was before: another process that opens it sees it in use and
// leaves its journals alone, and can neither read nor write it; the connections of this process
// share it. Making the files owner-only must not cost those locks.
#include "StoreFixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
class OtherProgram {
public:
    OtherProgram(const std::string& file, const std::string& sql, bool hold) {
        int answer[2], release[2];
        if (::pipe2(answer, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        std::vector<std::string> env;
        std::vector<char*> envp = storetest::environmentFor(
            {"STORE_OTHER_PATH=" + file, "STORE_OTHER_SQL=" + sql, "STORE_OTHER_ANSWER=3",
             std::string("STORE_OTHER_HOLD=") + (hold ? "4" : "")},
            &env);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::dup2(answer[1], 3);
            ::dup2(release[0], 4);
            ::execle("/proc/self/exe", "test_store", "--gtest_filter=StoreOtherProgram.RunsItsStatement",
                     nullptr, envp.data());
            ::_exit(127);
        }
        ::close(devnull);
        ::close(answer[1]);
        ::close(release[0]);
        _release = release[1];
        unsigned char said = 0;
        if (_pid > 0 && ::read(answer[0], &said, 1) == 1) _answer = said;
        ::close(answer[0]);
        if (!hold) letGo();
    }
    ~OtherProgram() { letGo(); }
    void letGo() {
        if (_release >= 0) ::close(_release);
        _release = -1;
        if (_pid > 0) ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    // SQLite's answer to the statement; -1 when none came.
    int answer() const { return _answer; }
    pid_t pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _release = -1;
    int _answer = -1;
};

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
    const unsigned char said = static_cast<unsigned char>(rc & 0xff);
    if (::write(3, &said, 1) != 1) ::_exit(1);
    char nothing;
    if (*hold)
        while (::read(4, &nothing, 1) > 0) {
        }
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

TEST_F(StoreLocks, AFileAnotherProgramHoldsIsNotOpenedAndThatProgramIsNamed) {
    {
        auto earlier = newStore();
        ASSERT_TRUE(earlier->open());
        saveWorkout(earlier, 1);
    }
    for (const char* sql : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE", "BEGIN; SELECT count(*) FROM Workout",
                            "SELECT count(*) FROM Workout"}) {
        SCOPED_TRACE(sql);
        OtherProgram other(path(), sql, true);
        ASSERT_TRUE(other.answer() == SQLITE_ROW || other.answer() == SQLITE_DONE) << other.answer();
        auto file = newStore();
        file->setLockWait(0.2);
        core::Error error;
        EXPECT_FALSE(file->open(&error));
        EXPECT_EQ(storeErrorCode(error), ErrorCode::InUse) << error.message;
        const std::string holder = "process " + std::to_string(other.pid());
        EXPECT_NE(error.message.find(path() + " is in use by another program ("), std::string::npos)
            << error.message;
        EXPECT_NE(error.message.find(holder + ")"), std::string::npos) << error.message;
        EXPECT_EQ(error.userInfo[kInUseFileKey].stringOr(""), path());
        EXPECT_NE(error.userInfo[kInUseHolderKey].stringOr("").find(holder), std::string::npos);
        EXPECT_FALSE(file->isOpen());

        other.letGo();
        ASSERT_TRUE(file->open(&error)) << error.message;
        EXPECT_EQ(Context::createRoot(file)->count(FetchRequest("Workout")), 1u);
    }
}

} // namespace
