// A file at a store's path that holds nothing (0 bytes, as a program leaves it that opened a
// database by its name where none was; 1 byte, which SQLite reads as 0; a database without a
// table) holds no store: a new one takes its place, never begun inside it. What it would hide
// is never dropped: a journal of it that holds pages, a link, a second name, another program's
// table.
#include "StoreFixture.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "store/EmptyStore.h"
#include "store/Error.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace store;

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder on one store path, and judges the result by the
// folder's names and the files' bytes as much as by what the store reports.
class EmptyStoreTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.path() + "/" + name; }
    std::string path() const { return file("rizare.sqlite"); }
    // Empty content still creates the file, or cuts an existing one to 0 bytes.
    static void write(const std::string& at, const std::string& content) {
        std::ofstream out(at, std::ios::binary | std::ios::trunc);
        out << content;
    }
    // A missing file reads as empty too, so a caller that must tell the two apart also looks at
    // the names or asks whether the file exists.
    static std::string bytes(const std::string& at) {
        std::ifstream in(at, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(dir.path()))
            found.push_back(item.path().filename().string());
        // A directory iterator promises no order, and the lists are compared as a whole.
        std::sort(found.begin(), found.end());
        return found;
    }

    storetest::TempDir dir;
};

TEST_F(EmptyStoreTest, AFileThatHoldsNothingIsReplacedByANewStoreAndOneLineSaysSo) {
    struct Case {
        const char* name;
        std::string sql; // what a shell ran on the file, or none: the bytes are written
        std::string bytes;
        const char* was;
    } cases[] = {
        {"an empty file", "", "", "an empty file"},
        {"a file of one byte", "", "x", "a file of 1 byte"},
        {"what VACUUM leaves", "VACUUM", "", "a database without tables"},
        {"what a PRAGMA that writes leaves", "PRAGMA page_size=512; PRAGMA user_version=7; VACUUM", "",
         "a database without tables"},
        {"a database in WAL whose only table was dropped",
         "PRAGMA journal_mode=WAL; CREATE TABLE t (x); "
         "DROP TABLE t",
         "", "a database without tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and path; a journal left by the previous case would change
        // what the next file counts as.
        for (const auto& item : fs::directory_iterator(dir.path()))
            fs::remove_all(item.path());
        if (c.sql.empty()) {
            write(path(), c.bytes);
        } else {
            // The connection is a temporary that closes with this statement, so no other program
            // has the file open when the store comes to it.
            ASSERT_TRUE(storetest::RawDb(path()).exec(c.sql));
        }
        // Set wider than a new store's mode, so that the 0600 checked at the end can only come
        // from the replacement.
        ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
        // A journal of 0 bytes holds no pages and must not turn the empty file into a damaged
        // store.
        if (!fs::exists(path() + "-wal")) write(path() + "-wal", "");
        struct stat before {};
        ASSERT_EQ(::stat(path().c_str(), &before), 0);
        // Capturing starts before the store is created, and exactly one line is expected from
        // creation through save.
        core::LogCapture log;
        auto context = Context::createRoot(PersistentStore::create(path(), storetest::testModel()));
        context->insert("Workout")->setInt("localSessionId", 7);
        core::Error error;
        ASSERT_TRUE(context->save(&error)) << error.message;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(path() + " was " + c.was + "; it begins as a new store"),
                  std::string::npos)
            << log.lines()[0];
        context->store()->close();
        EXPECT_EQ(storetest::RawDb(path()).number("SELECT count(*) FROM Workout"), 1);
        EXPECT_EQ(storetest::RawDb(path()).text("PRAGMA user_version"), "0") << "nothing of it stays";
        struct stat after {};
        ASSERT_EQ(::stat(path().c_str(), &after), 0);
        // Two files that exist at the same time cannot share an inode number, so a new file made
        // beside the old one and renamed over it always differs here.
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file, not the one that was there";
        EXPECT_EQ(*core::FileSystem::permissions(path()), 0600u) << "made owner-only as a new store is";
    }
}

// An empty file whose "-wal" holds bytes: SQLite would delete that journal as a remnant of an
// earlier file, and whatever of the store is in it with it. It is a damaged store instead, and
// both stay as they are.
TEST_F(EmptyStoreTest, AnEmptyFileWhoseJournalHoldsPagesIsADamagedStoreAndKeepsBoth) {
    // These bytes are no valid WAL, as they lack its header; that the journal is not empty is
    // enough to keep the store from beginning anew.
    const std::string pages(8192, '\x5a');
    write(path(), "");
    write(path() + "-wal", pages);
    core::LogCapture quiet;
    core::Error error;
    EXPECT_FALSE(PersistentStore::create(path(), storetest::testModel())->open(&error));
    // The kind of error matters as well as the failure: the caller has to learn that the store is
    // damaged, not that none was there.
    EXPECT_TRUE(isDamagedStoreError(error)) << error.message;
    EXPECT_EQ(bytes(path()), "");
    EXPECT_EQ(bytes(path() + "-wal"), pages);
}

TEST_F(EmptyStoreTest, OnlyAnEmptyFileIsReplacedAndOnlyThroughANewFileRenamedOverIt) {
    const std::string copy = "the packaged store";
    const std::string outside = file("outside.sqlite");
    struct Case {
        const char* name;
        std::function<void(const std::string& at)> place;
        StoreFileState state;
        bool replaced;
    } cases[] = {
        {"an empty file with the journals it left",
         [](const std::string& at) {
             // None of these companions stops the replacement, and all of them must be gone after
             // it. The rollback journal has bytes, yet beside a file of 0 bytes it does not count;
             // beside a database without tables, further down, it does.
             write(at, "");
             write(at + "-wal", "");
             write(at + "-shm", std::string(32768, '\0'));
             write(at + "-journal", "a remnant SQLite drops beside an empty file");
         },
         StoreFileState::Empty, true},
        {"an empty file, read-only",
         [](const std::string& at) {
             // Written first and made read-only after, since a 0400 file could not be opened for
             // writing by an ordinary user.
             write(at, "");
             ::chmod(at.c_str(), 0400);
         },
         StoreFileState::Empty, true},
        {"nothing", [](const std::string&) {}, StoreFileState::Missing, false},
        {"a file of one byte", [](const std::string& at) { write(at, "x"); }, StoreFileState::Empty, true},
        {"a database without tables", [](const std::string& at) { storetest::RawDb(at).exec("VACUUM"); },
         StoreFileState::Empty, true},
        // SQLite would roll the journal back into it, and the table would be there again.
        {"a database without tables whose rollback journal holds pages",
         [](const std::string& at) {
             // VACUUM leaves a real database header without tables, so the file is not 0 bytes
             // long and its rollback journal counts.
             storetest::RawDb(at).exec("VACUUM");
             write(at + "-journal", std::string(1024, '\x11'));
         },
         StoreFileState::EmptyWithJournal, false},
        {"a few bytes of something else", [](const std::string& at) { write(at, "notes\n"); },
         StoreFileState::Other, false},
        {"another program's database",
         [](const std::string& at) { storetest::RawDb(at).exec("CREATE TABLE notes (body TEXT)"); },
         StoreFileState::Other, false},
        {"another program's database whose table is only in its journal",
         [](const std::string& at) {
             storetest::RawDb db(at);
             // Closing the last connection would normally move the WAL into the file and delete
             // it. The table would then be in the file itself, and the case would repeat the one
             // before it with the state Other.
             sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             db.exec("PRAGMA journal_mode=WAL; CREATE TABLE notes (body TEXT)");
         },
         StoreFileState::EmptyWithJournal, false},
        {"an empty file whose journal holds pages",
         [](const std::string& at) {
             write(at, "");
             write(at + "-wal", "pages");
         },
         StoreFileState::EmptyWithJournal, false},
        {"a link to an empty file",
         [&outside](const std::string& at) {
             write(outside, "");
             // The state has to come from the link itself: followed, it would look like a plain
             // empty file, and a rename would replace the link and leave its target behind.
             fs::create_symlink(outside, at);
         },
         StoreFileState::Other, false},
        {"an empty file with a second name",
         [&outside](const std::string& at) {
             write(outside, "");
             // Both names lead to one file, and a rename over one of them would part it from the
             // other.
             fs::create_hard_link(outside, at);
         },
         StoreFileState::Other, false},
        {"a folder", [](const std::string& at) { fs::create_directory(at); }, StoreFileState::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& item : fs::directory_iterator(dir.path()))
            fs::remove_all(item.path());
        c.place(path());
        // Names and mode are taken once the case is in place and before either function runs, so
        // they describe the untouched folder. The mode has no value where there is no file, and is
        // read only for cases that are replaced.
        const auto before = names();
        const auto mode = core::FileSystem::permissions(path());
        EXPECT_EQ(storeFileState(path()), c.state);
        // A missing file holds no store either, although there is nothing to replace; an empty
        // file with pages in its journal may hold one, so the answer is no.
        EXPECT_EQ(holdsNoStore(path()),
                  c.state == StoreFileState::Empty || c.state == StoreFileState::Missing);

        std::string reason;
        EXPECT_EQ(replaceEmptyStoreFile(path(), copy, &reason), c.replaced) << reason;
        if (c.replaced) {
            EXPECT_EQ(bytes(path()), copy);
            // The new file keeps only the owner's read and write bits of the old one: 0644 becomes
            // 0600, and 0400 stays 0400.
            EXPECT_EQ(core::FileSystem::permissions(path()), *mode & 0600);
            EXPECT_EQ(names(), std::vector<std::string>{"rizare.sqlite"})
                << "no journal of the empty file stays";
        } else {
            // Each refusal gives its reason, even where no file was there.
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(names(), before) << "nothing made, moved or removed";
            // Exists only in the two link cases; still empty, it shows that the copy was not
            // written through the other name.
            if (fs::exists(outside)) {
                EXPECT_EQ(bytes(outside), "");
            }
        }
    }
}

} // namespace
