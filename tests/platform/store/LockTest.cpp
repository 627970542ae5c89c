// An open store holds SQLite's locks on its file and its shared-memory journal for as long as it
// is open, whatever the file was before: another process that opens it sees it in use and
// leaves its journals alone. Making the files owner-only must not cost those locks.
#include "StoreFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
