// Writes that fail: a save the disk refuses (through the store's fault hook), a file that may
// not be written, and what rolling a context back leaves in memory and on disk.
#include "StoreFixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace store;

namespace {

class StoreRollback : public storetest::StoreTest {
protected:
    static core::Error diskFull() { return makeError(ErrorCode::Database, "disk I/O error"); }

    // Fails every write of that kind while set.
    static PersistentStore::FaultHook failing(PersistentStore::Write which) {
        return [which](PersistentStore::Write write) -> std::optional<core::Error> {
            if (write == which) return diskFull();
            return std::nullopt;
        };
    }

    // One workout with two sets and a user, saved.
    void seed(const std::shared_ptr<Context>& context) {
        auto w = context->insert("Workout");
        w->setInt("localSessionId", 1);
        for (int reps : {10, 12}) {
            auto set = context->insert("WorkoutSet");
            set->setInt("repetitions", reps);
            w->addToMany("sets", set);
        }
        auto user = context->insert("User");
        user->setString("firstName", std::string("Ada"));
        ASSERT_TRUE(context->save());
    }

    // Every row of the entities, as text: what the file holds for a reader.
    std::string rows() {
        storetest::RawDb raw(path());
        std::string out;
        for (const char* sql :
             {"SELECT group_concat(st_pk || ':' || ifnull(localSessionId, '-'), ',') FROM Workout",
              "SELECT group_concat(st_pk || ':' || repetitions || ':' || ifnull(workout, '-'), ',') "
              "FROM WorkoutSet",
              "SELECT group_concat(st_pk || ':' || ifnull(firstName, '-'), ',') FROM User"})
            out += raw.text(sql) + "|";
        return out;
    }

    std::string bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(StoreRollback, AFailedCommitRolledBackLeavesNothingForTheNextSave) {
    auto context = openRoot();
    seed(context);
    const std::string before = rows();
    auto user = context->fetch(FetchRequest("User"))[0];
    auto oldWorkout = context->fetch(FetchRequest("Workout"))[0];

    // A half-built workout, a renamed user and a deleted workout, refused by the disk.
    context->store()->setFaultHook(failing(PersistentStore::Write::Commit));
    auto fresh = context->insert("Workout");
    ASSERT_TRUE(fresh);
    fresh->setInt("localSessionId", 2);
    auto set = context->insert("WorkoutSet");
    fresh->addToMany("sets", set);
    user->setString("firstName", std::string("Grace"));
    ASSERT_TRUE(context->deleteObject(oldWorkout));
    core::Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.message, "disk I/O error");
    EXPECT_EQ(rows(), before);

    SavedChanges thrownAway = context->rollback();
    EXPECT_EQ(thrownAway.inserted.size(), 2u);
    EXPECT_EQ(thrownAway.deleted.size(), 3u); // the workout and, by cascade, its sets
    EXPECT_FALSE(context->hasChanges());
    // Memory reads what the file holds again.
    EXPECT_EQ(user->stringValue("firstName"), "Ada");
    EXPECT_FALSE(oldWorkout->isDeleted());
    EXPECT_EQ(oldWorkout->toManyCount("sets"), 2u);
    EXPECT_TRUE(fresh->isDeleted());
    EXPECT_FALSE(fresh->setInt("localSessionId", 3));
    EXPECT_EQ(countIn(context, "Workout"), 1u);
    EXPECT_EQ(countIn(context, "WorkoutSet"), 2u);

    // The next save writes its own change and nothing of the rolled-back one.
    context->store()->setFaultHook(nullptr);
    user->setString("lastName", std::string("Lovelace"));
    ASSERT_TRUE(context->save());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(storedCount("User", Predicate::equal("lastName", std::string("Lovelace"))), 1u);
}

TEST_F(StoreRollback, AFailedReservationOfRowNumbersRefusesTheInsert) {
    auto context = openRoot();
    seed(context);
    const std::string keys = storetest::RawDb(path()).text("SELECT group_concat(st_max) FROM st_keys");
    // A fresh store instance has no row numbers in hand: the next insert must reserve some.
    auto reopened = openRoot();
    reopened->store()->setFaultHook(failing(PersistentStore::Write::ReserveKeys));
    core::Error error;
    EXPECT_EQ(reopened->insert("Workout", &error), nullptr);
    EXPECT_EQ(error.message, "disk I/O error");
    EXPECT_FALSE(reopened->hasChanges());
    EXPECT_EQ(storetest::RawDb(path()).text("SELECT group_concat(st_max) FROM st_keys"), keys);
    reopened->store()->setFaultHook(nullptr);
    EXPECT_TRUE(reopened->insert("Workout"));
}

TEST_F(StoreRollback, AReadOnlyFileIsReadButNeverWritten) {
    seed(openRoot());
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    const std::string before = bytes(path());

    auto store = newStore();
    ASSERT_TRUE(store->open());
    EXPECT_TRUE(store->isReadOnly());
    auto context = Context::createRoot(store);
    auto user = context->fetch(FetchRequest("User"));
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0]->stringValue("firstName"), "Ada");

    core::Error error;
    EXPECT_EQ(context->insert("Workout", &error), nullptr);
    EXPECT_EQ(storeErrorCode(error), ErrorCode::ReadOnly);
    user[0]->setString("firstName", std::string("Grace"));
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::ReadOnly);
    context->rollback();
    EXPECT_EQ(user[0]->stringValue("firstName"), "Ada");
    context.reset();
    store.reset();
    EXPECT_EQ(bytes(path()), before);
}

TEST_F(StoreRollback, ChildrenDropWhatTheirParentRolledBack) {
    auto root = openRoot();
    seed(root);
    auto child = Context::createChild(root);
    auto user = child->fetch(FetchRequest("User"))[0];
    auto workout = child->fetch(FetchRequest("Workout"))[0];
    user->setString("firstName", std::string("Grace"));
    auto fresh = child->insert("Workout");
    fresh->setInt("localSessionId", 2);
    ASSERT_TRUE(child->save());

    // The changes now wait in the root, whose save the disk refuses.
    root->store()->setFaultHook(failing(PersistentStore::Write::Commit));
    EXPECT_FALSE(root->save());
    // A change the child made after its save is its own and stays.
    workout->setInt("localSessionId", 7);
    child->dropRolledBackChanges(root->rollback());
    EXPECT_EQ(user->stringValue("firstName"), "Ada");
    EXPECT_TRUE(fresh->isDeleted());
    EXPECT_EQ(countIn(child, "Workout", Predicate::equal("localSessionId", 2)), 0u);
    EXPECT_EQ(workout->intValue("localSessionId"), 7);
    EXPECT_TRUE(child->hasChanges());

    root->store()->setFaultHook(nullptr);
    ASSERT_TRUE(child->save());
    ASSERT_TRUE(root->save());
    EXPECT_EQ(storedCount("Workout"), 1u);
    EXPECT_EQ(storedCount("Workout", Predicate::equal("localSessionId", 7)), 1u);
    EXPECT_EQ(storedCount("User", Predicate::equal("firstName", std::string("Ada"))), 1u);
}

} // namespace
