/*
 * Checks that a predicate selects the same objects whether SQL matches it against saved rows or it
 * is evaluated on unsaved objects. A fixed set of users and levels is put into a context, and each
 * fetch is reduced to the set of numbers that identify its objects, so order plays no part. A
 * table of cases runs against a saved and an unsaved copy of the data. The remaining tests cover
 * unsaved changes in related rows, predicates that refer to an object, and renamed key paths.
 */
#include "StoreFixture.h"

#include <set>

using namespace store;
using Op = Predicate::Op;

namespace {

// Serves both as a stored name and as a value to search for. It has to be treated as plain text:
// pasted into a statement unescaped, its apostrophe would end the literal and the rest would run
// as SQL.
const std::string kInjection = "Robert'); DROP TABLE User;--";

// An empty optional leaves the attribute null, which is not the same as an empty string: a length
// of at most 0 matches user 2 with "", but not user 3 with no first name.
struct UserRow {
    int id;
    std::optional<std::string> firstName, lastName, email;
    std::optional<double> weight, birthday;
    bool hasInfo;
    std::optional<double> stepLength;
};

// The values sit on the edges of the cases: weight 70 is the limit itself and 70.5 lies just above
// it. The first name of user 4 takes five bytes but must count as three characters, like Bob.
const UserRow kUsers[] = {
    {1, "O'Brien", "", std::nullopt, 80, 1000, true, 0.7},
    {2, "", "", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
    {3, std::nullopt, std::nullopt, "a@b", 60, 2000, true, std::nullopt},
    {4, "\xC3\xA9t\xC3\xA9", "x", "", 70, std::nullopt, true, 0.4},
    {5, "Bob", "", std::nullopt, 70.5, 3000, false, std::nullopt},
    {6, kInjection, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
};

// Users as above; levels 1 (of user 1), 2 (of user 3) and 3 (of nobody).
void populate(const std::shared_ptr<Context>& context) {
    // Nothing is saved here; the caller decides whether the objects become rows or stay in memory.
    // The map lets the levels below refer to users by number.
    std::map<int, std::shared_ptr<Object>> users;
    for (const auto& u : kUsers) {
        auto user = context->insert("User");
        user->setInt("userId", u.id);
        user->setString("firstName", u.firstName);
        user->setString("lastName", u.lastName);
        user->setString("email", u.email);
        user->setDouble("weight", u.weight);
        if (u.birthday) user->setDate("birthday", core::Date(*u.birthday));
        // User 3 gets an info object without a step length, while users 2, 5 and 6 get no info at
        // all. A null test on additionalInfo tells them apart; one on additionalInfo.stepLength
        // matches all four.
        if (u.hasInfo) {
            auto info = context->insert("UserInfo");
            info->setDouble("stepLength", u.stepLength);
            user->setToOne("additionalInfo", info);
        }
        users[u.id] = user;
    }
    for (int n : {1, 2, 3}) {
        auto level = context->insert("Level");
        level->setInt("level", n);
        if (n == 1) level->setToOne("user", users[1]);
        if (n == 2) level->setToOne("user", users[3]);
    }
}

std::set<int64_t> matching(const std::shared_ptr<Context>& context, const std::string& entity,
                           const Predicate& p) {
    std::set<int64_t> out;
    core::Error error;
    for (const auto& o : context->fetch(FetchRequest(entity, p), &error))
        out.insert(o->intValue(entity == "User" ? "userId" : "level").value_or(-1));
    // A failed fetch could return nothing and so pass for a case that expects no match; checking
    // the message rules that out.
    EXPECT_EQ(error.message, "") << p.description();
    return out;
}

struct Case {
    const char* entity;
    Predicate predicate;
    std::set<int64_t> expected;
};

class StorePredicates : public storetest::StoreTest {};

// Saved rows are matched by SQL, unsaved ones in memory: both must give the same answers.
TEST_F(StorePredicates, SqlAndMemoryAgree) {
    // Null follows two-valued logic here, unlike plain SQL. A comparison with null is false and
    // its negation true: weight < 70 gives user 3, and its negation gives 1, 2, 4, 5, 6, including
    // users 2 and 6 who have no weight. A key path through a missing object reads as null, so
    // level 3, which has no user, counts as having no step length. The limit 2.5 must not be cut
    // to 2, or user 2 would drop out. An empty all matches everything, an empty any nothing.
    const Case cases[] = {
        {"User", Predicate::equal("firstName", "O'Brien"), {1}},
        {"User", Predicate::notEqual("firstName", "O'Brien"), {2, 3, 4, 5, 6}},
        {"User", Predicate::equal("firstName", kInjection), {6}},
        {"User", Predicate::equal("firstName", "x' OR '1'='1"), {}},
        {"User", Predicate::isNull("email"), {1, 2, 5, 6}},
        {"User", Predicate::isNotNull("email"), {3, 4}},
        {"User", Predicate::length("firstName", Op::LessOrEqual, 0), {2}},
        {"User", !Predicate::length("firstName", Op::LessOrEqual, 0), {1, 3, 4, 5, 6}},
        {"User", Predicate::length("firstName", Op::Equal, 3), {4, 5}},
        {"User", Predicate::compare("weight", Op::Less, 70), {3}},
        {"User", !Predicate::compare("weight", Op::Less, 70), {1, 2, 4, 5, 6}},
        {"User", Predicate::compare("weight", Op::GreaterOrEqual, 70), {1, 4, 5}},
        {"User", Predicate::notEqual("weight", 70), {1, 2, 3, 5, 6}},
        {"User", Predicate::equal("weight", 70.5), {5}},
        {"User", Predicate::compare("userId", Op::Less, 2.5), {1, 2}},
        {"User", Predicate::compare("birthday", Op::Greater, core::Date(1500)), {3, 5}},
        {"User", Predicate::compare("firstName", Op::Greater, "B"), {1, 4, 5, 6}},
        {"User", Predicate::compare("additionalInfo.stepLength", Op::Greater, 0.5), {1}},
        {"User", Predicate::isNull("additionalInfo"), {2, 5, 6}},
        {"User", Predicate::isNull("additionalInfo.stepLength"), {2, 3, 5, 6}},
        {"User",
         Predicate::length("firstName", Op::LessOrEqual, 0) &&
             Predicate::length("lastName", Op::LessOrEqual, 0) && Predicate::isNull("email"),
         {2}},
        {"User", Predicate::isNull("email") || Predicate::compare("weight", Op::Less, 65), {1, 2, 3, 5, 6}},
        {"User", !(Predicate::equal("userId", 1) || Predicate::isNull("weight")), {3, 4, 5}},
        {"User", Predicate::all({}), {1, 2, 3, 4, 5, 6}},
        {"User", Predicate::any({}), {}},
        {"User", Predicate(), {1, 2, 3, 4, 5, 6}},
        {"Level", Predicate::compare("user.additionalInfo.stepLength", Op::Greater, 0.5), {1}},
        {"Level", Predicate::isNull("user.additionalInfo.stepLength"), {2, 3}},
        {"Level", Predicate::equal("user.firstName", "O'Brien") || Predicate::isNull("user"), {1, 3}},
        {"Level", Predicate::notEqual("user.userId", 1), {2, 3}},
    };

    auto saved = openRoot();
    populate(saved);
    ASSERT_TRUE(saved->save());
    // A fresh context holds none of the objects made above, so its fetches have to be answered
    // from the saved rows.
    auto sql = openRoot();

    storetest::TempDir other;
    auto unsaved =
        Context::createRoot(PersistentStore::create(other.path() + "/memory.sqlite", storetest::testModel()));
    populate(unsaved);

    // Each side is compared with the written answer and not with the other side, so a mistake
    // shared by both still shows.
    for (const auto& c : cases) {
        EXPECT_EQ(matching(sql, c.entity, c.predicate), c.expected) << "SQL: " << c.predicate.description();
        EXPECT_EQ(matching(unsaved, c.entity, c.predicate), c.expected)
            << "memory: " << c.predicate.description();
    }
    EXPECT_EQ(storedCount("User"), 6u);
}

// Rows unchanged themselves but reached through changed related rows are matched on the
// related rows' unsaved values too.
TEST_F(StorePredicates, KeyPathsSeeUnsavedChangesOfRelatedRows) {
    auto saved = openRoot();
    populate(saved);
    ASSERT_TRUE(saved->save());
    auto context = openRoot();
    auto user3 = context->fetch(FetchRequest("User", Predicate::equal("userId", 3)))[0];
    user3->setString("firstName", "Changed");
    // Moves user 3 from last to first in the sort below: by saved ids level 1 (user 1) would come
    // before level 2 (user 3), but with id 0 level 2 leads.
    user3->setInt("userId", 0);
    const auto byName = Predicate::equal("user.firstName", "Changed");
    EXPECT_EQ(matching(context, "Level", byName), (std::set<int64_t>{2}));
    EXPECT_EQ(context->count(FetchRequest("Level", byName)), 1u);
    EXPECT_EQ(context->aggregate(Aggregate::Max, "level", FetchRequest("Level", byName))->intOr(-1), 2);
    FetchRequest ordered("Level", Predicate::isNotNull("user"));
    ordered.sortDescriptors = {{"user.userId", true}};
    auto levels = context->fetch(ordered);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]->intValue("level"), 2); // its user's id is now 0
    EXPECT_EQ(matching(openRoot(), "Level", byName), (std::set<int64_t>{}));
}

TEST_F(StorePredicates, RefersToMatchesTheRelatedObject) {
    auto context = openRoot();
    populate(context);
    auto user1 = context->fetch(FetchRequest("User", Predicate::equal("userId", 1)));
    ASSERT_EQ(user1.size(), 1u);
    EXPECT_EQ(matching(context, "Level", Predicate::refersTo("user", user1[0])), (std::set<int64_t>{1}));
    EXPECT_EQ(matching(context, "Level", Predicate::refersTo("user", nullptr)), (std::set<int64_t>{3}));
    ASSERT_TRUE(context->save());
    // The object comes from another context than the one fetching, so the match must go by the row
    // it stands for and not by its address.
    EXPECT_EQ(matching(openRoot(), "Level", Predicate::refersTo("user", user1[0])), (std::set<int64_t>{1}));
}

TEST_F(StorePredicates, KeyPathsCanBeRenamed) {
    auto p = Predicate::length("firstname", Op::LessOrEqual, 0) && Predicate::isNull("email");
    // The function is asked about key paths on both sides of the AND and returns those it does not
    // rename unchanged. The result is a new predicate; p keeps its old names.
    auto renamed =
        p.mapKeyPaths([](const std::string& key) { return key == "firstname" ? "firstName" : key; });
    EXPECT_EQ(renamed.description(), "(firstName.length <= 0 AND email == nil)");
    EXPECT_EQ(p.description(), "(firstname.length <= 0 AND email == nil)");
}

} // namespace
