// A store whose file is taken from under it while it is open (removed, renamed, replaced by
// another file or by a link): a save then fails with the reason and one log line, instead of
// going into a file that nobody will open again, and nothing at all is written any more into
// that file, its journals or what took its place, closing included. Journals that such a file
// left behind are not taken for a new store's own.
#include "StoreFixture.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "platform/core/TempDataRoot.h"
#include "support/FolderSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

using namespace store;
namespace fs = std::filesystem;

namespace {

// The ways a store's file leaves its path while the store has it open.
struct Move {
    const char* name;
    std::function<void(const std::string& path)> takeAway;
    const char* reason;
    // Where the file the store has open still has a name, if anywhere, below the data root.
    const char* kept;
    // What the next launch finds at the path: nothing (a new store begins), a link (not
    // followed), or another file.
    enum class Next { NewStore, LinkRefused, OtherFile } next;
};

void moveFolderAside(const std::string& path) {
    const fs::path documents = fs::path(path).parent_path();
    fs::rename(documents, documents.string() + ".moved");
}

const std::vector<Move>& moves() {
    using Next = Move::Next;
    static const std::vector<Move> all = {
        {"removed", [](const std::string& p) { fs::remove(p); },
         "it was removed or renamed since the store opened it", nullptr, Next::NewStore},
        {"renamed", [](const std::string& p) { fs::rename(p, p + ".moved"); },
         "it was removed or renamed since the store opened it", "Documents/test.sqlite.moved",
         Next::NewStore},
        {"replaced by another store",
         [](const std::string& p) {
             storetest::RawDb(p + ".other").exec("CREATE TABLE other (x)");
             fs::rename(p + ".other", p);
         },
         "it was replaced by another file since the store opened it", nullptr, Next::OtherFile},
        // The link leads to the very file the store has open: by its path it is still the same
        // file, but a launch does not open a store through a link.
        {"replaced by a link to it",
         [](const std::string& p) {
             fs::rename(p, p + ".moved");
             fs::create_symlink(p + ".moved", p);
         },
         "it is a symbolic link, which is not followed", "Documents/test.sqlite.moved", Next::LinkRefused},
        {"its folder replaced by a link to it",
         [](const std::string& p) {
             moveFolderAside(p);
             const fs::path documents = fs::path(p).parent_path();
             fs::create_directory_symlink(documents.string() + ".moved", documents);
         },
         "it is a symbolic link, which is not followed", "Documents.moved/test.sqlite", Next::LinkRefused},
        // A copy of the folder, journals and all, in its place behind a link.
        {"its folder replaced by a link to a copy",
         [](const std::string& p) {
             moveFolderAside(p);
             const fs::path documents = fs::path(p).parent_path();
             fs::copy(documents.string() + ".moved", documents.string() + ".copy",
                      fs::copy_options::recursive);
             fs::create_directory_symlink(documents.string() + ".copy", documents);
         },
         "it is a symbolic link, which is not followed", "Documents.moved/test.sqlite", Next::LinkRefused},
    };
    return all;
}

class StoreMoved : public ::testing::Test {
protected:
    std::string folder() const { return root.file("Documents"); }
    std::string path() const { return folder() + "/test.sqlite"; }

    // A new store in an empty folder, with one workout saved; none when that fails.
    std::shared_ptr<Context> storeWithAWorkout(std::shared_ptr<PersistentStore>& file) {
        for (const char* suffix : {"", ".moved", ".copy"})
            fs::remove_all(folder() + suffix);
        fs::create_directories(folder());
        file = PersistentStore::create(path(), storetest::testModel());
        auto context = Context::createRoot(file);
        auto workout = context->insert("Workout");
        if (!workout || !workout->setInt("localSessionId", 1) || !context->save()) return nullptr;
        return context;
    }
    static void insertWorkout(const std::shared_ptr<Context>& context, int number) {
        auto workout = context->insert("Workout");
        ASSERT_TRUE(workout);
        workout->setInt("localSessionId", number);
    }
    static size_t countOf(const std::string& file) {
        auto reader = Context::createRoot(PersistentStore::create(file, storetest::testModel()));
        return reader->count(FetchRequest("Workout")).value_or(9999);
    }
    static size_t linesWith(const core::LogCapture& log, const std::string& text) {
        const auto lines = log.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    TempDataRoot root;
};

TEST_F(StoreMoved, ASaveIntoAFileNoLongerAtItsPathFailsWithTheReasonAndOneLogLine) {
    for (const auto& c : moves()) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<PersistentStore> file;
        auto context = storeWithAWorkout(file);
        ASSERT_TRUE(context);

        c.takeAway(path());
        core::LogCapture log;
        insertWorkout(context, 2);
        core::Error error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_EQ(storeErrorCode(error), ErrorCode::Moved);
        EXPECT_NE(error.message.find("cannot save into " + path()), std::string::npos) << error.message;
        EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.message;
        ASSERT_TRUE(file->lastWriteError());
        EXPECT_EQ(file->lastWriteError()->message, error.message);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(linesWith(log, error.message), 1u);

        // Every later save fails the same way, without saying it again.
        EXPECT_FALSE(context->save());
        EXPECT_EQ(log.lines().size(), 1u);
        // What was read stays readable from the file the store has open.
        EXPECT_EQ(context->count(FetchRequest("Workout", Predicate::equal("localSessionId", 1))), 1u);
        context->rollback();

        // The end of the run closes the store: the file it had holds, by itself (its journals
        // stay behind at the old path), what was saved before, and nothing of the refused save.
        file->close();
        if (c.kept) {
            const std::string whole = root.file("whole.sqlite");
            fs::copy_file(root.file(c.kept), whole);
            EXPECT_EQ(storetest::RawDb(whole).text("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(storetest::RawDb(whole).number("SELECT count(*) FROM Workout"), 1);
            fs::remove(whole);
        }
        // The next launch: where nothing is left at the path, a new store begins; a link in
        // its place is not followed.
        core::Error next;
        auto reopened = PersistentStore::create(path(), storetest::testModel());
        if (c.next == Move::Next::NewStore) {
            ASSERT_TRUE(reopened->open(&next)) << next.message;
            EXPECT_EQ(countOf(path()), 0u);
        } else if (c.next == Move::Next::LinkRefused) {
            EXPECT_FALSE(reopened->open(&next));
            EXPECT_NE(next.message.find("symbolic link"), std::string::npos) << next.message;
        } else {
            // The other file is read as it is, without the pages of the store's journals.
            EXPECT_FALSE(reopened->open(&next));
            EXPECT_NE(next.message.find("holds no store"), std::string::npos) << next.message;
            EXPECT_EQ(storetest::RawDb(path()).text("SELECT group_concat(name) FROM sqlite_master"), "other");
        }
    }
}

// Once its file has left its path, no write of the store reaches anything: not the file
// itself nor its journals, wherever they now are, nor what now stands at the path. Each kind
// of write fails as a save does, and closing the store writes nothing either.
TEST_F(StoreMoved, NoWriteReachesAFileThatLeftItsPathNorWhatTookItsPlace) {
    struct Write {
        const char* name;
        std::function<bool(Context& context, const std::shared_ptr<Object>& saved)> attempt;
    };
    const Write writes[] = {
        // Its row number comes from the block reserved before the move.
        {"a new object's save",
         [](Context& context, const std::shared_ptr<Object>&) {
             auto workout = context.insert("Workout");
             return workout && context.save();
         }},
        // The first object of its entity reserves a block of row numbers.
        {"reserving row numbers",
         [](Context& context, const std::shared_ptr<Object>&) { return context.insert("Plan") != nullptr; }},
        {"a change's save",
         [](Context& context, const std::shared_ptr<Object>& saved) {
             saved->setString("note", "changed");
             return context.save();
         }},
        {"a delete's save",
         [](Context& context, const std::shared_ptr<Object>& saved) {
             return context.deleteObject(saved) && context.save();
         }},
    };
    for (const auto& move : moves()) {
        SCOPED_TRACE(move.name);
        core::LogCapture log;
        std::shared_ptr<PersistentStore> file;
        auto context = storeWithAWorkout(file);
        ASSERT_TRUE(context);
        // The last thing before the move is a save.
        auto saved = context->fetch(FetchRequest("Workout")).at(0);
        saved->setInt("userId", 5);
        ASSERT_TRUE(context->save());

        move.takeAway(path());
        const auto before = testsupport::folderSnapshot(root.path());
        for (const auto& write : writes) {
            SCOPED_TRACE(write.name);
            EXPECT_FALSE(write.attempt(*context, saved));
            ASSERT_TRUE(file->lastWriteError());
            EXPECT_EQ(storeErrorCode(*file->lastWriteError()), ErrorCode::Moved);
            context->rollback();
            EXPECT_EQ(testsupport::folderSnapshot(root.path()), before);
        }
        // Reading goes on from the file the store has open, and changes nothing either.
        EXPECT_EQ(context->count(FetchRequest("Workout", Predicate::equal("userId", 5))), 1u);
        EXPECT_EQ(testsupport::folderSnapshot(root.path()), before);
        // Journals of the store beside another file would pass for that file's own: they go.
        auto after = before;
        if (move.next == Move::Next::OtherFile) {
            EXPECT_EQ(after.erase("Documents/test.sqlite-wal") + after.erase("Documents/test.sqlite-shm"),
                      2u);
        }
        file->close();
        EXPECT_EQ(testsupport::folderSnapshot(root.path()), after);
    }
}

// Outside the data folder no link is refused: there SQLite's own look at the path decides.
TEST_F(StoreMoved, OutsideTheDataFolderARemovedFileFailsTheSaveAsWell) {
    storetest::TempDir elsewhere;
    const std::string file = elsewhere.path() + "/test.sqlite";
    auto context = Context::createRoot(PersistentStore::create(file, storetest::testModel()));
    insertWorkout(context, 1);
    ASSERT_TRUE(context->save());
    fs::remove(file);
    const auto before = testsupport::folderSnapshot(elsewhere.path());
    core::LogCapture log;
    insertWorkout(context, 2);
    core::Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::Moved);
    EXPECT_TRUE(log.contains("it was removed or renamed since the store opened it"));
    // Its journals stay as they were, for the next launch to clear away.
    context->rollback();
    context->store()->close();
    EXPECT_EQ(testsupport::folderSnapshot(elsewhere.path()), before);
}

// The file comes back to its path (renamed back): saves go on into it, and a later move is
// said again.
TEST_F(StoreMoved, SavesGoOnOnceTheFileIsBackAtItsPath) {
    fs::create_directories(folder());
    auto file = PersistentStore::create(path(), storetest::testModel());
    auto context = Context::createRoot(file);
    insertWorkout(context, 1);
    ASSERT_TRUE(context->save());

    core::LogCapture log;
    fs::rename(path(), path() + ".moved");
    insertWorkout(context, 2);
    EXPECT_FALSE(context->save());
    fs::rename(path() + ".moved", path());
    EXPECT_TRUE(context->save());
    EXPECT_FALSE(file->lastWriteError());
    fs::rename(path(), path() + ".moved");
    insertWorkout(context, 3);
    EXPECT_FALSE(context->save());
    EXPECT_EQ(linesWith(log, "cannot save into"), 2u);
    context->rollback();

    fs::rename(path() + ".moved", path());
    file->close();
    // Back where it was, it closes as one file again.
    EXPECT_FALSE(fs::exists(path() + "-wal") || fs::exists(path() + "-shm"));
    EXPECT_EQ(countOf(path()), 2u);
}

TEST_F(StoreMoved, JournalsAreRemovedOnlyWhereTheirStoreIsGone) {
    fs::create_directories(folder());
    const std::string wal = path() + "-wal", shm = path() + "-shm", journal = path() + "-journal";
    for (const std::string& name : {wal, shm, journal})
        ASSERT_TRUE(core::FileSystem::writeAtomically(name, "pages of a file that is gone"));

    // Beside their store they are its own, however they look: kept.
    ASSERT_TRUE(core::FileSystem::writeAtomically(path(), "a store"));
    EXPECT_TRUE(PersistentStore::removeJournalsWithoutStore(path()).empty());
    EXPECT_TRUE(fs::exists(wal) && fs::exists(shm) && fs::exists(journal));

    // Without it they go, each file of them; a folder in the place of one is not ours.
    fs::remove(path());
    fs::remove(shm);
    fs::create_directory(shm);
    core::LogCapture log;
    EXPECT_EQ(PersistentStore::removeJournalsWithoutStore(path()), (std::vector<std::string>{wal, journal}));
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(fs::is_directory(shm));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(linesWith(log, path() + " is not there"), 1u);
}

} // namespace
