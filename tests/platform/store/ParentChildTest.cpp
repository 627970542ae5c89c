/*
 * Exercises contexts stacked on one another, where a save hands changes up one level and only the
 * root's save writes the file. Every test starts with a root over a new store and a main context
 * below it, and most add further children under main. Each context has its own object for a row,
 * so the tests carry objects from one context to another by their id text. To see what has really
 * reached the file, they count stored rows or open another root.
 */
#include "StoreFixture.h"

#include "core/NotificationCenter.h"

using namespace store;

namespace {

class StoreParentChild : public storetest::StoreTest {
protected:
    void SetUp() override {
        root = Context::createRoot(newStore(), Context::Concurrency::PrivateQueue);
        main = Context::createChild(root, Context::Concurrency::MainQueue);
    }
    // Since main is a child of root, a change made in main is in the file only after main->save()
    // and then root->save(), in that order.
    std::shared_ptr<Context> root, main;
};

TEST_F(StoreParentChild, ChildSaveReachesTheFileOnlyThroughItsParents) {
    auto child = Context::createChild(main);
    auto w = child->insert("Workout");
    w->setInt("localSessionId", 1);
    auto set = child->insert("WorkoutSet");
    w->addToMany("sets", set);
    // Taken before any save: the same text must find the object in main after the child's save,
    // and the row in the file at the end.
    const std::string id = w->objectIdText();

    ASSERT_TRUE(child->save());
    EXPECT_FALSE(child->hasChanges());
    EXPECT_TRUE(main->hasChanges());
    EXPECT_EQ(storedCount("Workout"), 0u);
    auto inMain = main->objectWithIdText(id);
    ASSERT_TRUE(inMain);
    // The parent gets an object of its own with the same id, not a pointer to the child's.
    EXPECT_NE(inMain, w);
    EXPECT_TRUE(inMain->isInserted());
    EXPECT_EQ(inMain->toManyCount("sets"), 1u);

    ASSERT_TRUE(main->save());
    EXPECT_EQ(storedCount("Workout"), 0u);
    EXPECT_TRUE(root->hasChanges());
    ASSERT_TRUE(root->save());
    EXPECT_EQ(storedCount("Workout"), 1u);
    // The test filled only the sets side; the workout side is its inverse and must have been set
    // along with it.
    EXPECT_EQ(storedCount("WorkoutSet", Predicate::isNotNull("workout")), 1u);
    // The id given in the child names the stored row.
    EXPECT_EQ(openRoot()->objectWithIdText(id)->intValue("localSessionId"), 1);
}

TEST_F(StoreParentChild, ChildrenSeeTheirParentsUnsavedChanges) {
    auto w = main->insert("Workout");
    w->setInt("localSessionId", 5);
    auto child = Context::createChild(main);
    auto fetched = child->fetch(FetchRequest("Workout", Predicate::equal("localSessionId", 5)));
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]->objectIdText(), w->objectIdText());
    EXPECT_FALSE(fetched[0]->hasChanges()); // a change of the parent, not the child's

    // The child changes it and deletes nothing; the parent sees it only after the child saves.
    fetched[0]->setInt("localSessionId", 6);
    EXPECT_EQ(w->intValue("localSessionId"), 5);
    ASSERT_TRUE(child->save());
    EXPECT_EQ(w->intValue("localSessionId"), 6);
    // The child's save changed a value in main, but the workout has still not reached the file, so
    // for main it stays an insert.
    EXPECT_TRUE(w->isInserted());
    ASSERT_TRUE(child->deleteObject(fetched[0]));
    ASSERT_TRUE(child->save());
    EXPECT_TRUE(w->isDeleted());
    EXPECT_FALSE(main->hasChanges()); // inserted and deleted before reaching the file
}

// Both children start from the list 1. Child a makes it 1, 2 and child b makes it 3, 1. With a
// saved first and b second, the result is 3, 1, 2: b's order holds, and a's member, which b never
// saw, is kept behind it.
TEST_F(StoreParentChild, SiblingsAddingToOneOrderedListKeepBothMembers) {
    auto w = main->insert("Workout");
    auto first = main->insert("WorkoutSet");
    first->setInt("repetitions", 1);
    w->addToMany("sets", first);
    ASSERT_TRUE(main->save() && root->save());

    auto a = Context::createChild(main);
    auto b = Context::createChild(main);
    auto wa = a->objectWithIdText(w->objectIdText());
    auto wb = b->objectWithIdText(w->objectIdText());
    ASSERT_EQ(wa->toManyCount("sets"), 1u);
    ASSERT_EQ(wb->toManyCount("sets"), 1u);
    for (auto [context, object, reps] : {std::tuple{a, wa, 2}, std::tuple{b, wb, 3}}) {
        auto set = context->insert("WorkoutSet");
        set->setInt("repetitions", reps);
        object->addToMany("sets", set);
    }
    // b also moves its new set to the front.
    auto bSets = wb->toMany("sets");
    // Index 1 is the set b has just added, after the one from main. Inserting a member that is
    // already in the list moves it, so 1, 3 becomes 3, 1 with no duplicate.
    wb->insertIntoMany("sets", bSets[1], 0);
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(main->save() && root->save());

    std::vector<int64_t> order;
    auto check = openRoot();
    for (const auto& set : check->objectWithIdText(w->objectIdText())->toMany("sets"))
        order.push_back(set->intValue("repetitions").value_or(-1));
    EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2}));
}

TEST_F(StoreParentChild, DidSaveSignalLetsOtherContextsMerge) {
    auto w = main->insert("Workout");
    w->setInt("localSessionId", 1);
    auto gone = main->insert("Workout");
    ASSERT_TRUE(main->save() && root->save());

    auto reader = Context::createChild(main);
    auto writer = Context::createChild(main);
    // The reader has to hold both objects before the writer saves, or the merge would have nothing
    // old to bring up to date.
    auto seen = reader->objectWithIdText(w->objectIdText());
    auto seenGone = reader->objectWithIdText(gone->objectIdText());
    ASSERT_TRUE(seen && seenGone);
    EXPECT_EQ(seen->intValue("localSessionId"), 1);

    std::vector<std::string> inserted, updated, deleted;
    // Only saves of writer are observed. The lists are checked right after its save, so the
    // handler has to run within that call.
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        ContextDidSaveNotification, writer.get(), [&](const core::Notification& n) {
            auto changes = SavedChanges::of(n);
            ASSERT_TRUE(changes);
            inserted = changes->idTexts(changes->inserted);
            updated = changes->idTexts(changes->updated);
            deleted = changes->idTexts(changes->deleted);
            reader->mergeChanges(n);
        });
    writer->objectWithIdText(w->objectIdText())->setInt("localSessionId", 2);
    ASSERT_TRUE(writer->deleteObject(writer->objectWithIdText(gone->objectIdText())));
    auto fresh = writer->insert("Workout");
    ASSERT_TRUE(writer->save());

    EXPECT_EQ(updated, std::vector{w->objectIdText()});
    EXPECT_EQ(deleted, std::vector{gone->objectIdText()});
    EXPECT_EQ(inserted, std::vector{fresh->objectIdText()});
    EXPECT_EQ(seen->intValue("localSessionId"), 2);
    EXPECT_TRUE(seenGone->isDeleted());
    // After the merge the object already held is marked as deleted, while a new lookup by its id
    // finds nothing.
    EXPECT_EQ(reader->objectWithIdText(gone->objectIdText()), nullptr);
}

TEST_F(StoreParentChild, FailedChildSaveKeepsItsChanges) {
    auto child = Context::createChild(main);
    auto w = child->insert("Workout");
    w->setValue("globalSessionId", core::Value()); // required
    core::Error error;
    EXPECT_FALSE(child->save(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::Validation);
    EXPECT_TRUE(child->hasChanges());
    // A refused save hands nothing to the parent, so the same object can be corrected and saved
    // again.
    EXPECT_FALSE(main->hasChanges());
    w->setInt("globalSessionId", 0);
    EXPECT_TRUE(child->save());
    EXPECT_TRUE(main->hasChanges());
}

} // namespace
