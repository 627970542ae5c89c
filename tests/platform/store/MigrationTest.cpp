/*
 * Opens store files in different states and checks what the store makes of each: new, written
 * under an earlier model, at odds with the model asked for, filled with garbage, or made by
 * another program. The refusal tests take the file's bytes, let an opening fail, then compare the
 * bytes and look at the kind of error. An error counts as damage when the file holds something
 * other than this store, but not when a whole store merely has a newer or conflicting model.
 */
#include "StoreFixture.h"

#include "core/Log.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace store;

namespace {

class StoreFiles : public storetest::StoreTest {
protected:
    // Reads only the file named, so changes still in the "-wal" journal don't show. A file that
    // can't be opened gives an empty string, not a failure.
    std::string bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the content of the one file and leaves any journals beside it as they are.
    void write(const std::string& file, const std::string& content) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    // Leaves only the main file (all changes checkpointed into it).
    void closeAll() { storetest::RawDb(path()).exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

    core::LogCapture _quiet; // refused files are logged
};

TEST_F(StoreFiles, FilesAreOwnerOnlyAndInWalMode) {
    auto context = openRoot();
    context->insert("Workout");
    ASSERT_TRUE(context->save());
    // The context must still be alive here: SQLite normally deletes both journals when the last
    // connection closes.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat((path() + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    EXPECT_EQ(storetest::RawDb(path()).text("PRAGMA journal_mode"), "wal");
}

TEST_F(StoreFiles, ANewerModelAddsEntitiesAndAttributes) {
    std::string id;
    {
        auto context = openRoot(1);
        auto w = context->insert("Workout");
        w->setInt("localSessionId", 1);
        // The id is kept as text because it has to find the same row through another context,
        // under the newer model.
        id = w->objectIdText();
        ASSERT_TRUE(context->save());
    }
    auto context = openRoot(2);
    auto w = context->objectWithIdText(id);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->intValue("localSessionId"), 1);
    EXPECT_EQ(w->intValue("feeling"), 3); // stored rows take the new attribute's default
    auto badge = context->insert("Badge");
    ASSERT_TRUE(badge);
    badge->setString("title", "first");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(storetest::RawDb(path()).text("SELECT st_value FROM st_meta WHERE st_key = 'version'"), "2");
    EXPECT_EQ(countIn(openRoot(2), "Badge"), 1u);

    // Going back is refused; the file stays as it is.
    closeAll();
    // Taken after the checkpoint, so that no later one can move journal pages into the file and
    // change its bytes.
    const std::string content = bytes(path());
    auto old = newStore(1);
    core::Error error;
    EXPECT_FALSE(old->open(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::StoreUnavailable);
    EXPECT_FALSE(isDamagedStoreError(error)) << "a newer store is whole, only not for this version";
    EXPECT_EQ(bytes(path()), content);
}

TEST_F(StoreFiles, ChangesThatAreNotAdditionsAreRefused) {
    ASSERT_TRUE(openRoot()->save());
    closeAll();
    const std::string content = bytes(path());
    EntityDescription changed("Workout");
    changed.addAttribute("localSessionId", AttributeType::String); // was an integer
    auto model = Model::create("test", 2, {changed});
    ASSERT_TRUE(model);
    core::Error error;
    EXPECT_FALSE(PersistentStore::create(path(), model)->open(&error));
    // Naming the attribute shows that the changed type caused the refusal, not some other
    // difference between the models.
    EXPECT_NE(error.message.find("localSessionId"), std::string::npos) << error.message;
    EXPECT_EQ(bytes(path()), content);

    EXPECT_FALSE(isDamagedStoreError(error));
    // A store of another model is another database in this store's place, as damaged bytes are.
    auto otherModel = Model::create("other", 1, storetest::testEntities(1));
    EXPECT_FALSE(PersistentStore::create(path(), otherModel)->open(&error));
    EXPECT_TRUE(isDamagedStoreError(error)) << error.message;
    EXPECT_EQ(bytes(path()), content);
}

TEST_F(StoreFiles, ADamagedFileIsReportedLeftAloneAndRetried) {
    // Two 4096-byte blocks without SQLite's header, so the file can't be read as a database.
    const std::string garbage(8192, 'x');
    write(path(), garbage);
    core::LogCapture log;
    auto store = newStore();
    // Nothing has opened the store yet; the insert below does so, and its failure comes back as a
    // null object and an error.
    auto context = Context::createRoot(store);
    core::Error error;
    EXPECT_EQ(context->insert("Workout", &error), nullptr);
    EXPECT_EQ(storeErrorCode(error), ErrorCode::StoreUnavailable);
    EXPECT_TRUE(context->fetch(FetchRequest("Workout")).empty());
    EXPECT_FALSE(store->isOpen());
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(bytes(path()), garbage);
    EXPECT_TRUE(log.contains("is not a readable store")) << "reported once";
    EXPECT_TRUE(isDamagedStoreError(*store->lastError()));
    context->fetch(FetchRequest("Workout"));
    // Three accesses have failed by now, an insert and two fetches, yet there is one line in the
    // log.
    EXPECT_EQ(log.lines().size(), 1u) << "a failure for the same reason is not repeated";

    // Someone puts a good store in its place: the next access opens it.
    {
        storetest::TempDir other;
        auto good = Context::createRoot(
            PersistentStore::create(other.path() + "/good.sqlite", storetest::testModel()));
        good->insert("Workout")->setInt("localSessionId", 42);
        ASSERT_TRUE(good->save());
        // Only the main file is copied below, so the row with 42 must leave the journal first.
        storetest::RawDb(other.path() + "/good.sqlite").exec("PRAGMA wal_checkpoint(TRUNCATE)");
        write(path(), bytes(other.path() + "/good.sqlite"));
    }
    // The same context and store as before the repair: a failed opening is not final, and a
    // successful one clears the last error.
    auto found = context->fetch(FetchRequest("Workout"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->intValue("localSessionId"), 42);
    EXPECT_TRUE(store->isOpen());
    EXPECT_FALSE(store->lastError());
}

TEST_F(StoreFiles, AFileOfAnotherProgramIsNotTouched) {
    {
        // The block closes this connection before the bytes are taken.
        storetest::RawDb raw(path());
        ASSERT_TRUE(raw.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep')"));
    }
    const std::string content = bytes(path());
    core::Error error;
    EXPECT_FALSE(newStore()->open(&error));
    // The database itself is intact, but it holds another program's table where the store should
    // be, which is reported as damage.
    EXPECT_TRUE(isDamagedStoreError(error)) << error.message;
    EXPECT_EQ(bytes(path()), content);
}

} // namespace
