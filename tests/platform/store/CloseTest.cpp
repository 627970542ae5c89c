// Closing a store: what its WAL journal held is in the file, the journal files are gone, and
// the store opens again when it is next used; at the end of a run every store of the process
// closes. A refused write is remembered until a write succeeds.
#include "StoreFixture.h"

#include <filesystem>

using namespace store;

namespace {

class StoreClose : public storetest::StoreTest {
protected:
    static bool journalsLeft(const std::string& file) {
        return std::filesystem::exists(file + "-wal") || std::filesystem::exists(file + "-shm");
    }
    static void saveWorkout(const std::shared_ptr<Context>& context, int number) {
        auto workout = context->insert("Workout");
        ASSERT_TRUE(workout);
        workout->setInt("localSessionId", number);
        ASSERT_TRUE(context->save());
    }
};

TEST_F(StoreClose, AClosedStoreIsOneFileThatHoldsEverySaveAndOpensAgainWhenUsed) {
    auto file = newStore();
    ASSERT_TRUE(file->open());
    auto context = Context::createRoot(file);
    saveWorkout(context, 7);
    ASSERT_TRUE(journalsLeft(path()));

    file->close();
    EXPECT_FALSE(file->isOpen());
    EXPECT_FALSE(journalsLeft(path()));
    // A copy of the file alone, as a backup takes it, holds the save.
    const std::string copy = path() + ".copy";
    std::filesystem::copy_file(path(), copy);
    EXPECT_EQ(storetest::RawDb(copy).number("SELECT localSessionId FROM Workout"), 7);

    saveWorkout(context, 8);
    EXPECT_TRUE(file->isOpen());
    EXPECT_EQ(storedCount("Workout"), 2u);
}

TEST_F(StoreClose, TheEndOfARunClosesEveryStoreOfTheProcess) {
    auto first = newStore();
    auto second = PersistentStore::create(path() + ".second", storetest::testModel());
    for (const auto& file : {first, second}) {
        ASSERT_TRUE(file->open());
        saveWorkout(Context::createRoot(file), 1);
    }
    PersistentStore::closeAll();
    for (const auto& file : {first, second}) {
        EXPECT_FALSE(file->isOpen()) << file->path();
        EXPECT_FALSE(journalsLeft(file->path())) << file->path();
    }
}

// An object kept by its holder after the context, the store and their model are let go (the
// end of an application while an observer still holds its user) reads what it had loaded and
// refuses changes; its entity is not freed under it.
TEST_F(StoreClose, AnObjectOutlivingItsContextAndStoreKeepsItsLoadedValues) {
    std::shared_ptr<Object> kept;
    {
        auto context = openRoot();
        auto workout = context->insert("Workout");
        ASSERT_TRUE(workout);
        workout->setInt("localSessionId", 42);
        ASSERT_TRUE(context->save());
        kept = workout;
    }
    EXPECT_FALSE(kept->context());
    EXPECT_EQ(kept->intValue("localSessionId"), 42);
    EXPECT_FALSE(kept->setInt("localSessionId", 43));
    EXPECT_EQ(kept->entity().name(), "Workout");
}

TEST_F(StoreClose, ARefusedWriteIsRememberedUntilAWriteSucceeds) {
    auto file = newStore();
    ASSERT_TRUE(file->open());
    auto context = Context::createRoot(file);
    saveWorkout(context, 1);
    EXPECT_FALSE(file->lastWriteError());

    file->setFaultHook([](PersistentStore::Write) -> std::optional<core::Error> {
        return makeError(ErrorCode::Database, "database or disk is full");
    });
    context->insert("Workout");
    EXPECT_FALSE(context->save());
    ASSERT_TRUE(file->lastWriteError());
    EXPECT_EQ(file->lastWriteError()->message, "database or disk is full");

    file->setFaultHook(nullptr);
    context->rollback();
    saveWorkout(context, 2);
    EXPECT_FALSE(file->lastWriteError());
}

} // namespace
