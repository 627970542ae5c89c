#include "StoreFixture.h"

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace store;

namespace {

constexpr int kWorkoutsPerBatch = 400;
constexpr int kSetsPerWorkout = 5;

// Batch b inserts its workouts (each with its sets), marks the workouts of batch b-1 as
// failed and sets the marker user's globalId to b, all in one save.
TEST(StoreCrashWriter, WritesUntilKilled) {
    const char* path = std::getenv("STORE_CRASH_PATH");
    const char* fd = std::getenv("STORE_CRASH_FD");
    if (!path || !fd) GTEST_SKIP() << "runs only as the writer of the crash test";
    const int out = std::atoi(fd);
    auto context = Context::createRoot(PersistentStore::create(path, storetest::testModel()));
    auto markers = context->fetch(FetchRequest("User"));
    auto marker = markers.empty() ? context->insert("User") : markers[0];
    ASSERT_TRUE(marker);
    int64_t batch = marker->intValue("globalId").value_or(0);
    for (;;) {
        ++batch;
        for (const auto& w :
             context->fetch(FetchRequest("Workout", Predicate::equal("localSessionId", batch - 1))))
            w->setBool("failed", true);
        for (int i = 0; i < kWorkoutsPerBatch; ++i) {
            auto w = context->insert("Workout");
            w->setInt("localSessionId", batch);
            for (int s = 0; s < kSetsPerWorkout; ++s) {
                auto set = context->insert("WorkoutSet");
                set->setInt("repetitions", s);
                w->addToMany("sets", set);
            }
        }
        marker->setInt("globalId", batch);
        if (::write(out, "b", 1) != 1) ::_exit(2);
        if (!context->save()) ::_exit(3);
        if (::write(out, "e", 1) != 1) ::_exit(2);
    }
}

struct FileMark {
    off_t size = -1;
    timespec mtime{};
    bool operator==(const FileMark& o) const {
        return size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileMark mark(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_size, st.st_mtim};
}

class StoreCrash : public storetest::StoreTest {
protected:
    // Checks what the file holds after a crash; returns the last complete batch.
    int64_t checkState() {
        EXPECT_EQ(storetest::RawDb(path()).text("PRAGMA integrity_check"), "ok");
        auto context = openRoot();
        auto markers = context->fetch(FetchRequest("User"));
        if (markers.empty()) {
            EXPECT_EQ(countIn(context, "Workout"), 0u);
            return 0;
        }
        const int64_t m = markers[0]->intValue("globalId").value_or(-1);
        EXPECT_EQ(countIn(context, "Workout"), size_t(m * kWorkoutsPerBatch));
        EXPECT_EQ(countIn(context, "WorkoutSet", Predicate::isNotNull("workout")),
                  size_t(m * kWorkoutsPerBatch * kSetsPerWorkout));
        EXPECT_EQ(countIn(context, "WorkoutSet"), size_t(m * kWorkoutsPerBatch * kSetsPerWorkout));
        for (int64_t b = 1; b <= m; ++b)
            EXPECT_EQ(countIn(context, "Workout", Predicate::equal("localSessionId", b)),
                      size_t(kWorkoutsPerBatch));
        EXPECT_EQ(countIn(context, "Workout", Predicate::equal("failed", true)),
                  size_t((m - 1) * kWorkoutsPerBatch));
        EXPECT_EQ(countIn(context, "Workout",
                          Predicate::equal("failed", true) && Predicate::equal("localSessionId", m)),
                  0u);
        return m;
    }
};

// A writer process is killed (SIGKILL) while it saves: right as the save starts, then twice
// while the transaction's pages are being written to the log. Each time the store must open,
// pass SQLite's integrity check and hold the state before or after that save, never a mix.
TEST_F(StoreCrash, KilledSaveLeavesOldOrNewState) {
    int64_t before = 0;
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::vector<std::string> env;
        std::vector<char*> envp = storetest::environmentFor(
            {"STORE_CRASH_PATH=" + path(), "STORE_CRASH_FD=" + std::to_string(fds[1])}, &env);
        const int devnull = ::open("/dev/null", O_WRONLY);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execle("/proc/self/exe", "test_store", "--gtest_filter=StoreCrashWriter.WritesUntilKilled",
                     nullptr, envp.data());
            ::_exit(127);
        }
        ::close(devnull);
        ::close(fds[1]);

        const int savesFirst = round + 1;
        int completed = 0;
        bool started = false;
        char c;
        while (!started && ::read(fds[0], &c, 1) == 1) {
            if (c == 'e') ++completed;
            started = c == 'b' && completed == savesFirst;
        }
        ASSERT_TRUE(started) << "the writer stopped early";
        int status = 0;
        bool reaped = false;
        if (round > 0) {
            // Wait until the save writes to the log, then kill it in the middle of that.
            const std::string wal = path() + "-wal";
            const FileMark at = mark(wal);
            while (mark(wal) == at && !reaped) {
                reaped = ::waitpid(pid, &status, WNOHANG) == pid;
                ::sched_yield();
            }
        }
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // On a busy machine the writer may finish that save, and more, before the kill lands:
        // what it reported up to its death says which states the file may hold. A save still
        // open when it died may or may not have committed; one it reported finished has.
        bool inSave = true;
        while (::read(fds[0], &c, 1) == 1) {
            if (c == 'e') ++completed;
            inSave = c == 'b';
        }
        ::close(fds[0]);

        const int64_t now = checkState();
        EXPECT_TRUE(now == before + completed || (inSave && now == before + completed + 1))
            << "before " << before << ", completed " << completed << (inSave ? " and one open" : "")
            << ", found " << now;
        before = now;
    }
}

} // namespace
