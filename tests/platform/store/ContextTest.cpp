/*
 * Drives a context through inserts, changes, deletes and fetches on one store file, and compares
 * three views of the same rows: the objects held in memory, what a second context opened on the
 * file reads, and what the file itself counts. Unsaved work has to show in the context's own
 * answers while the file stays as it was, until save() moves everything across at once. Many tests
 * save first and then open another root context, because a fresh one holds no objects and has to
 * answer from the file.
 */
#include "StoreFixture.h"

#include "core/NotificationCenter.h"

using namespace store;

namespace {

class StoreContext : public storetest::StoreTest {
protected:
    // The object comes back inserted but unsaved, so a test that wants it in the file calls save()
    // itself.
    std::shared_ptr<Object> workout(const std::shared_ptr<Context>& context, int localId, int userId = 1) {
        auto w = context->insert("Workout");
        w->setInt("localSessionId", localId);
        w->setInt("userId", userId);
        return w;
    }
    // Keeps the order of the fetch, which the sort checks compare; a missing value shows as -1, an
    // id no test stores.
    static std::vector<int64_t> localIds(const std::vector<std::shared_ptr<Object>>& objects) {
        std::vector<int64_t> out;
        for (const auto& o : objects)
            out.push_back(o->intValue("localSessionId").value_or(-1));
        return out;
    }
};

TEST_F(StoreContext, IdentityMapGivesOneObjectPerRow) {
    auto context = openRoot();
    auto w = workout(context, 1);
    auto set = context->insert("WorkoutSet");
    w->addToMany("sets", set);
    ASSERT_TRUE(context->save());
    auto fetched = context->fetch(FetchRequest("Workout"));
    ASSERT_EQ(fetched.size(), 1u);
    // Comparing shared pointers compares addresses, so this asks for the very same object and not
    // for one with equal values.
    EXPECT_EQ(fetched[0], w);
    // Nothing here sets "workout" on the set: addToMany on the owner fills the other side of the
    // relationship as well.
    EXPECT_EQ(set->toOne("workout"), w);
    EXPECT_EQ(context->objectWithIdText(w->objectIdText()), w);

    // Identity holds within one context only. The second context builds its own object for the
    // row, and there the fetch, the lookup by id and the walk to the set and back all end at that
    // one object.
    auto other = openRoot();
    auto a = other->fetch(FetchRequest("Workout"));
    auto b = other->objectWithIdText(w->objectIdText());
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0], w);
    EXPECT_EQ(a[0], b);
    EXPECT_EQ(a[0]->toMany("sets")[0]->toOne("workout"), a[0]);
}

TEST_F(StoreContext, ObjectIdTextsAreFixedBeforeTheFirstSave) {
    auto context = openRoot();
    auto w = workout(context, 1);
    const std::string id = w->objectIdText();
    // rfind with position 0 can match only at the start, so this is a prefix test; the number
    // after the "p" is left open.
    EXPECT_EQ(id.rfind("x-store://" + context->store()->uuid() + "/Workout/p", 0), 0u) << id;
    EXPECT_EQ(context->objectWithIdText(id), w); // found before it is saved
    ASSERT_TRUE(context->save());
    EXPECT_EQ(w->objectIdText(), id);
    auto reopened = openRoot();
    auto found = reopened->objectWithIdText(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->intValue("localSessionId"), 1);

    // A deleted object is not found, neither before nor after the save.
    ASSERT_TRUE(reopened->deleteObject(found));
    EXPECT_EQ(reopened->objectWithIdText(id), nullptr);
    ASSERT_TRUE(reopened->save());
    EXPECT_EQ(openRoot()->objectWithIdText(id), nullptr);

    // Ids of objects never saved are not reused after a restart.
    auto fresh = openRoot();
    // Both contexts work on the same file and neither saves its new workout, so the file cannot
    // show that a number is taken; the two ids must differ all the same.
    EXPECT_NE(workout(fresh, 2)->objectIdText(), workout(context, 3)->objectIdText());
}

TEST_F(StoreContext, ObjectIdTextsAreParsedStrictly) {
    auto context = openRoot();
    auto w = workout(context, 1);
    ASSERT_TRUE(context->save());
    const std::string id = w->objectIdText();
    // The base ends before the last slash, and rfind + 2 skips "/p" to reach the number. For an id
    // ending in "/Workout/p1" the altered texts end in "/p01" and "/p+1", which a lenient number
    // parser would read as row 1 again.
    const std::string base = id.substr(0, id.rfind('/'));
    const std::string uuid = context->store()->uuid();
    // The unaltered id is looked up first, so each null below comes from the altered text and not
    // from a lookup that finds nothing at all.
    ASSERT_EQ(context->objectWithIdText(id), w);
    const std::string bad[] = {
        "",
        id + " ",
        " " + id,
        id + "0", // another row, which does not exist
        base + "/p0" + id.substr(id.rfind('/') + 2),
        base + "/p+" + id.substr(id.rfind('/') + 2),
        base + "/p",
        base + "/1",
        base + "/p999999999999999999999",
        "x-store://" + uuid + "/workout/p1",
        "x-store://" + uuid + "/Nothing/p1",
        "x-store://00000000-0000-4000-8000-000000000000/Workout/p1",
        "X-STORE://" + uuid + "/Workout/p1",
        "x-store://" + uuid + "Workout/p1",
        "x-store://" + uuid + "/Workout/p1/",
        "x-store://" + uuid + "//Workout/p1",
        "x-other://" + uuid + "/Workout/p1",
    };
    for (const auto& text : bad)
        EXPECT_EQ(context->objectWithIdText(text), nullptr) << text;
}

TEST_F(StoreContext, FailedSaveLeavesTheFileAndKeepsTheChanges) {
    auto context = openRoot();
    workout(context, 1);
    ASSERT_TRUE(context->save());
    {
        // A set of 13 repetitions makes the insert fail inside the transaction.
        storetest::RawDb raw(path());
        // The trigger is made over a separate connection, which the block closes before the
        // context saves.
        ASSERT_TRUE(raw.exec("CREATE TRIGGER boom BEFORE INSERT ON WorkoutSet WHEN NEW.repetitions = 13 "
                             "BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    }
    // The failing save mixes an update of a stored row, a new workout and three new sets, so that
    // a partial write of any kind would show in the counts below.
    auto existing = context->fetch(FetchRequest("Workout"))[0];
    existing->setInt("calories", 99);
    auto w = workout(context, 2);
    // 13 stands in the middle so that, written forwards or backwards, one good set goes in before
    // the failing one and has to be rolled back.
    for (int reps : {1, 13, 2}) {
        auto set = context->insert("WorkoutSet");
        set->setInt("repetitions", reps);
        w->addToMany("sets", set);
    }
    core::Error error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::Database);
    EXPECT_NE(error.message.find("boom"), std::string::npos) << error.message;
    EXPECT_TRUE(context->hasChanges());
    // The file is as after the first save: one workout, no sets, and calories still empty although
    // the update to 99 was part of the failed save.
    EXPECT_EQ(storedCount("Workout"), 1u);
    EXPECT_EQ(storedCount("WorkoutSet"), 0u);
    EXPECT_EQ(storedCount("Workout", Predicate::isNull("calories")), 1u);

    storetest::RawDb(path()).exec("DROP TRIGGER boom");
    // Nothing is set again before this retry. The changes kept from the failed save are enough to
    // give two workouts, three sets and the 99.
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedCount("Workout"), 2u);
    EXPECT_EQ(storedCount("WorkoutSet"), 3u);
    EXPECT_EQ(storedCount("Workout", Predicate::equal("calories", 99)), 1u);
}

TEST_F(StoreContext, SaveWithoutChangesWritesAndPostsNothing) {
    auto context = openRoot();
    int posts = 0;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        ContextDidSaveNotification, context.get(), [&](const core::Notification&) { ++posts; });
    EXPECT_FALSE(context->hasChanges());
    // Having nothing to write is a success, so callers need not ask hasChanges() first.
    EXPECT_TRUE(context->save());
    EXPECT_EQ(posts, 0);
    auto w = workout(context, 1);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(context->insertedObjects(), std::vector{w});
    ASSERT_TRUE(context->save());
    EXPECT_EQ(posts, 1);
    // Setting the value it already has is no change.
    w->setInt("localSessionId", 1);
    EXPECT_FALSE(context->hasChanges());
    w->setInt("localSessionId", 2);
    // The workout was saved above, so the change lists it as updated and no longer as inserted.
    EXPECT_EQ(context->updatedObjects(), std::vector{w});
}

TEST_F(StoreContext, FetchesSeeUnsavedChanges) {
    auto context = openRoot();
    // Odd ids get user 1 and even ids user 0, so the file holds 2, 4 and 6 for user 0.
    for (int i = 1; i <= 6; ++i)
        workout(context, i, i % 2);
    ASSERT_TRUE(context->save());
    // The request names no sort, and the indexes below count on insertion order: all[0] is workout
    // 1 and all[5] is workout 6.
    auto all = context->fetch(FetchRequest("Workout"));
    ASSERT_EQ(all.size(), 6u);
    all[0]->setInt("userId", 0);                // 1 joins the even ones
    ASSERT_TRUE(context->deleteObject(all[1])); // 2 goes
    workout(context, 7, 0);                     // a new one
    all[5]->setInt("localSessionId", 0);        // 6 becomes 0 and sorts first

    FetchRequest evens("Workout", Predicate::equal("userId", 0));
    evens.sortDescriptors = {{"localSessionId", true}};
    // From 2, 4, 6 in the file: 1 joins, 2 is deleted, 6 turns into 0 and 7 is new, which leaves
    // 0, 1, 4, 7.
    EXPECT_EQ(localIds(context->fetch(evens)), (std::vector<int64_t>{0, 1, 4, 7}));
    evens.sortDescriptors = {{"localSessionId", false}};
    // The limit has to be applied after the unsaved changes are merged in. Descending, the merged
    // rows are 7, 4, 1, 0 and the cut gives 7, 4; the file alone would give 6, 4.
    evens.fetchLimit = 2;
    EXPECT_EQ(localIds(context->fetch(evens)), (std::vector<int64_t>{7, 4}));
    EXPECT_EQ(context->count(FetchRequest("Workout", Predicate::equal("userId", 0))), 4u);
    // Both extremes exist only in memory: the file's own maximum is 6 and its minimum 1.
    EXPECT_EQ(context->aggregate(Aggregate::Max, "localSessionId", FetchRequest("Workout"))->intOr(-1), 7);
    EXPECT_EQ(context->aggregate(Aggregate::Min, "localSessionId", FetchRequest("Workout"))->intOr(-1), 0);
    // The file does not know yet.
    EXPECT_EQ(storedCount("Workout", Predicate::equal("userId", 0)), 3u);
}

TEST_F(StoreContext, AggregatesAnswerNothingWithoutRows) {
    auto context = openRoot();
    EXPECT_EQ(context->aggregate(Aggregate::Max, "localSessionId", FetchRequest("Workout")), std::nullopt);
    EXPECT_EQ(context->aggregate(Aggregate::Min, "localSessionId", FetchRequest("Workout")), std::nullopt);
    auto w = workout(context, 4);
    ASSERT_TRUE(context->save());
    // Here a row exists but its value is empty, which must also answer nothing and not 0. It is
    // asked before and after the save, so the unsaved and the stored row are both covered.
    auto set = context->insert("WorkoutSet"); // actualRepetitions stays empty
    w->addToMany("sets", set);
    EXPECT_EQ(context->aggregate(Aggregate::Max, "actualRepetitions", FetchRequest("WorkoutSet")),
              std::nullopt);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(context->aggregate(Aggregate::Max, "actualRepetitions", FetchRequest("WorkoutSet")),
              std::nullopt);
    FetchRequest none("Workout", Predicate::equal("userId", 99));
    EXPECT_EQ(context->aggregate(Aggregate::Max, "localSessionId", none), std::nullopt);
    EXPECT_EQ(context->aggregate(Aggregate::Max, "localSessionId", FetchRequest("Workout"))->intOr(-1), 4);
    core::Error error;
    // An unknown key returns the same empty answer as no rows; only the error tells the two apart.
    EXPECT_EQ(context->aggregate(Aggregate::Max, "nothing", FetchRequest("Workout"), &error), std::nullopt);
    EXPECT_EQ(storeErrorCode(error), ErrorCode::InvalidRequest);
}

TEST_F(StoreContext, FetchWithoutValuesGivesFaultsForDeleting) {
    auto context = openRoot();
    for (int i = 0; i < 5; ++i)
        workout(context, i);
    ASSERT_TRUE(context->save());
    auto reopened = openRoot();
    FetchRequest request("Workout");
    // The fetch then returns objects that know their row but have not read its values.
    request.loadValues = false;
    auto faults = reopened->fetch(request);
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_TRUE(faults[0]->isFault());
    EXPECT_EQ(faults[0]->intValue("localSessionId"), 0); // read on first use
    EXPECT_FALSE(faults[0]->isFault());
    // Only the first fault was read above; the other four are deleted without this test ever
    // asking for a value.
    for (const auto& w : faults)
        ASSERT_TRUE(reopened->deleteObject(w));
    ASSERT_TRUE(reopened->save());
    EXPECT_EQ(storedCount("Workout"), 0u);
}

TEST_F(StoreContext, PrefetchingReadsMembersWithTheirOwners) {
    auto context = openRoot();
    for (int i = 0; i < 3; ++i) {
        auto w = workout(context, i);
        for (int reps : {3, 1, 2}) {
            auto set = context->insert("WorkoutSet");
            set->setInt("repetitions", reps * 10 + i);
            // Inserting at index 0 puts each set in front of the earlier ones, so 3, 1, 2 is
            // stored as 2, 1, 3. Workout 1 holds 21, 11, 31, an order that neither insertion nor
            // value would give.
            w->insertIntoMany("sets", set, 0);
        }
    }
    ASSERT_TRUE(context->save());

    auto reader = openRoot();
    auto w1 = reader->fetch(FetchRequest("Workout", Predicate::equal("localSessionId", 1)))[0];
    w1->toMany("sets")[0]->setInt("repetitions", 99); // a change the prefetch must not hide
    FetchRequest request("Workout");
    request.sortDescriptors = {{"localSessionId", true}};
    request.prefetchRelationships = {"sets"};
    auto workouts = reader->fetch(request);
    ASSERT_EQ(workouts.size(), 3u);
    std::vector<std::vector<int64_t>> reps;
    for (const auto& w : workouts) {
        reps.emplace_back();
        for (const auto& set : w->toMany("sets")) {
            // Asked before any value is read, since reading one would load the set and hide a
            // prefetch that did nothing.
            EXPECT_FALSE(set->isFault());
            reps.back().push_back(set->intValue("repetitions").value_or(-1));
        }
    }
    // The first set of workout 1 shows the unsaved 99 and not the stored 21, so prefetched rows do
    // not overwrite changes in memory.
    EXPECT_EQ(reps, (std::vector<std::vector<int64_t>>{{20, 10, 30}, {99, 11, 31}, {22, 12, 32}}));
    core::Error error;
    request.prefetchRelationships = {"day"};
    EXPECT_TRUE(reader->fetch(request, &error).empty());
    EXPECT_EQ(storeErrorCode(error), ErrorCode::InvalidRequest);
}

TEST_F(StoreContext, RequestErrorsAreReported) {
    auto context = openRoot();
    core::Error error;
    EXPECT_TRUE(context->fetch(FetchRequest("Nothing"), &error).empty());
    EXPECT_EQ(storeErrorCode(error), ErrorCode::InvalidRequest);
    const Predicate bad[] = {
        Predicate::equal("noSuchKey", 1),
        Predicate::equal("sets.repetitions", 1), // through a to-many
        Predicate::equal("note", 5),             // number against text
        Predicate::equal("userId", "5"),
        Predicate::length("userId", Predicate::Op::Equal, 1),
        Predicate::compare("userId", Predicate::Op::Less, core::Value()),
        Predicate::equal("day", 3),
    };
    for (const auto& p : bad) {
        // Cleared for each predicate, or the code left by the previous one would satisfy the
        // check.
        error = {};
        // A refused count is nullopt and not 0, so a caller can tell a bad request from one that
        // matches nothing.
        EXPECT_EQ(context->count(FetchRequest("Workout", p), &error), std::nullopt) << p.description();
        EXPECT_EQ(storeErrorCode(error), ErrorCode::InvalidRequest) << p.description();
    }
    EXPECT_EQ(context->insert("Nothing"), nullptr);
}

} // namespace
