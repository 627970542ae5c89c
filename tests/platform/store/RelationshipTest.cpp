/*
 * Checks that both ends of a relationship stay in step, in memory and in the file: order inside a
 * to-many, moves between owners, one-to-one partners, delete rules and refused links. Apart from
 * the last test, which expects refusals and saves nothing, the tests link objects in a root
 * context, save, and then read through a new store on the same file, so the result comes from disk
 * and not from the objects already in memory. Across two roots, objects are matched by id text or
 * by value, not by pointer.
 */
#include "StoreFixture.h"

using namespace store;

namespace {

class StoreRelationships : public storetest::StoreTest {
protected:
    // Reads the members in relationship order, so comparing with a list checks order and count as
    // well as values. An empty value becomes -1, which no test here stores, so a lost number
    // cannot pass for a real one.
    static std::vector<int64_t> repetitions(const std::shared_ptr<Object>& workout) {
        std::vector<int64_t> out;
        for (const auto& set : workout->toMany("sets"))
            out.push_back(set->intValue("repetitions").value_or(-1));
        return out;
    }
    // Appends at the end. The workout must belong to the same context, or the link is refused.
    // ASSERT_TRUE needs a function returning void, so a refused link is reported here and the set
    // is still returned.
    static std::shared_ptr<Object> addSet(const std::shared_ptr<Context>& context,
                                          const std::shared_ptr<Object>& workout, int reps) {
        auto set = context->insert("WorkoutSet");
        set->setInt("repetitions", reps);
        EXPECT_TRUE(workout->addToMany("sets", set));
        return set;
    }
};

TEST_F(StoreRelationships, OrderedMembersKeepTheirOrderAcrossSaveAndReload) {
    std::string id;
    {
        auto context = openRoot();
        auto workout = context->insert("Workout");
        // Row numbers rise with creation; the stored order must not follow them.
        std::vector<std::shared_ptr<Object>> sets;
        for (int reps : {5, 3, 9, 1}) {
            sets.push_back(context->insert("WorkoutSet"));
            sets.back()->setInt("repetitions", reps);
        }
        // Creation gave 5, 3, 9, 1. Adding indices 2, 0, 3 makes 9, 5, 1, and the insert at
        // position 1 makes 9, 3, 5, 1; an order taken from row numbers would read 5, 3, 9, 1
        // instead.
        for (int i : {2, 0, 3})
            ASSERT_TRUE(workout->addToMany("sets", sets[i]));
        ASSERT_TRUE(workout->insertIntoMany("sets", sets[1], 1));
        EXPECT_EQ(repetitions(workout), (std::vector<int64_t>{9, 3, 5, 1}));
        EXPECT_EQ(sets[1]->toOne("workout"), workout);
        // Only the id text leaves this block; the context ends with it, so the next block has to
        // load the workout from the file.
        id = workout->objectIdText();
        ASSERT_TRUE(context->save());
    }
    {
        auto context = openRoot();
        auto workout = context->objectWithIdText(id);
        ASSERT_TRUE(workout);
        EXPECT_EQ(repetitions(workout), (std::vector<int64_t>{9, 3, 5, 1}));
        // Rearrange, remove one and append another: only order values of kept members change.
        auto sets = workout->toMany("sets");
        // The local list keeps the loaded order 9, 3, 5, 1 after the removal, so index 1 is the 3
        // and index 3 below is still the 1.
        ASSERT_TRUE(workout->removeFromMany("sets", sets[1]));
        EXPECT_EQ(sets[1]->toOne("workout"), nullptr);
        // This set is already a member, so the insert moves it and makes no second entry: 9, 5, 1
        // becomes 1, 9, 5.
        ASSERT_TRUE(workout->insertIntoMany("sets", sets[3], 0));
        addSet(context, workout, 7);
        EXPECT_EQ(repetitions(workout), (std::vector<int64_t>{1, 9, 5, 7}));
        ASSERT_TRUE(context->save());
    }
    auto context = openRoot();
    EXPECT_EQ(repetitions(context->objectWithIdText(id)), (std::vector<int64_t>{1, 9, 5, 7}));
    // Removing a member only cuts its link: the set with 3 repetitions keeps its row, now without
    // a workout.
    EXPECT_EQ(countIn(context, "WorkoutSet", Predicate::isNull("workout")), 1u);
}

TEST_F(StoreRelationships, MovingAMemberUpdatesBothOwners) {
    auto context = openRoot();
    auto a = context->insert("Workout");
    auto b = context->insert("Workout");
    auto first = addSet(context, a, 1);
    auto second = addSet(context, a, 2);
    ASSERT_TRUE(context->save());

    ASSERT_TRUE(second->setToOne("workout", b)); // from the member's side
    EXPECT_EQ(repetitions(a), (std::vector<int64_t>{1}));
    EXPECT_EQ(repetitions(b), (std::vector<int64_t>{2}));
    // The given list replaces the members and their order: b goes from 2 to 1, 2. A set has one
    // workout, so `first` must leave a, which ends up empty.
    ASSERT_TRUE(b->setToMany("sets", {first, second})); // from the owner's side, taking `first` from a
    EXPECT_EQ(a->toManyCount("sets"), 0u);
    EXPECT_EQ(repetitions(b), (std::vector<int64_t>{1, 2}));
    ASSERT_TRUE(context->save());

    auto reopened = openRoot();
    auto stored = reopened->objectWithIdText(b->objectIdText());
    EXPECT_EQ(repetitions(stored), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(reopened->objectWithIdText(a->objectIdText())->toManyCount("sets"), 0u);
}

TEST_F(StoreRelationships, OneToOnePartnersLetGoOfEachOther) {
    auto context = openRoot();
    auto anna = context->insert("User");
    auto ben = context->insert("User");
    auto info = context->insert("UserInfo");
    ASSERT_TRUE(anna->setToOne("additionalInfo", info));
    EXPECT_EQ(info->toOne("user"), anna);
    // Only the info is touched, yet both users must change: anna loses her link and ben gains one.
    ASSERT_TRUE(info->setToOne("user", ben));
    EXPECT_EQ(anna->toOne("additionalInfo"), nullptr);
    EXPECT_EQ(ben->toOne("additionalInfo"), info);
    ASSERT_TRUE(context->save());
    auto reopened = openRoot();
    EXPECT_EQ(reopened->objectWithIdText(ben->objectIdText())->toOne("additionalInfo")->objectIdText(),
              info->objectIdText());
    EXPECT_EQ(reopened->objectWithIdText(anna->objectIdText())->toOne("additionalInfo"), nullptr);
}

TEST_F(StoreRelationships, DeleteRules) {
    auto context = openRoot();
    auto user = context->insert("User");
    auto info = context->insert("UserInfo");
    user->setToOne("additionalInfo", info);
    auto level = context->insert("Level");
    user->addToMany("levels", level);
    auto workout = context->insert("Workout");
    addSet(context, workout, 1);
    addSet(context, workout, 2);
    auto plan = context->insert("Plan");
    auto day = context->insert("Day");
    plan->addToMany("days", day);
    workout->setToOne("day", day);
    // Saved first so that the context starts without changes, which lets the refused delete show
    // that it left none.
    ASSERT_TRUE(context->save());

    // Deny: refused while the plan has days; nothing changes.
    core::Error error;
    EXPECT_FALSE(context->deleteObject(plan, &error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::Refused);
    EXPECT_FALSE(context->hasChanges());
    // Cascade down the sets; nullify the level's link; cascade to the info.
    ASSERT_TRUE(context->deleteObject(workout));
    ASSERT_TRUE(context->deleteObject(user));
    EXPECT_TRUE(level->toOne("user") == nullptr);
    EXPECT_TRUE(info->isDeleted());
    ASSERT_TRUE(context->save());

    EXPECT_EQ(storedCount("Workout"), 0u);
    EXPECT_EQ(storedCount("WorkoutSet"), 0u);
    EXPECT_EQ(storedCount("UserInfo"), 0u);
    EXPECT_EQ(storedCount("Level", Predicate::isNull("user")), 1u);
    // With its day gone the plan may go.
    ASSERT_TRUE(context->deleteObject(day));
    ASSERT_TRUE(context->deleteObject(plan));
    ASSERT_TRUE(context->save());
    EXPECT_EQ(storedCount("Plan"), 0u);
}

TEST_F(StoreRelationships, RefusesForeignObjects) {
    auto context = openRoot();
    // Both roots use the same file and model, so the context is the only ground for refusing the
    // foreign set.
    auto other = openRoot();
    auto workout = context->insert("Workout");
    auto foreignSet = other->insert("WorkoutSet");
    auto user = context->insert("User");
    EXPECT_FALSE(workout->addToMany("sets", foreignSet)); // another context
    EXPECT_FALSE(workout->addToMany("sets", user));       // another entity
    EXPECT_FALSE(workout->setToOne("sets", nullptr));     // not a to-one
    EXPECT_FALSE(context->deleteObject(foreignSet));
}

} // namespace
