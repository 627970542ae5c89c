/*
 * Checks that attribute values keep their meaning from setter to file and back: empty stays apart
 * from zero, and text, numbers, dates and bytes return as set, or as the attribute's width cuts
 * them. Values are read in the context that set them and, after a save, through a new root that
 * finds the objects by id text. Predicates are checked as well, since a value can load correctly
 * and still be missed by a query.
 */
#include "StoreFixture.h"

using namespace store;

namespace {

class StoreValues : public storetest::StoreTest {};

TEST_F(StoreValues, EmptyIsNotZeroBeforeAndAfterSave) {
    auto context = openRoot();
    auto empty = context->insert("Workout");
    auto zero = context->insert("Workout");
    ASSERT_TRUE(empty && zero);
    EXPECT_TRUE(zero->setInt("userId", 0));
    EXPECT_EQ(empty->intValue("userId"), std::nullopt);
    EXPECT_EQ(zero->intValue("userId"), 0);
    // A default of 0 that is never empty.
    EXPECT_EQ(empty->intValue("globalSessionId"), 0);
    const std::string emptyId = empty->objectIdText(), zeroId = zero->objectIdText();
    ASSERT_TRUE(context->save());

    auto reopened = openRoot();
    auto e = reopened->objectWithIdText(emptyId);
    auto z = reopened->objectWithIdText(zeroId);
    ASSERT_TRUE(e && z);
    EXPECT_TRUE(e->value("userId").isNull());
    EXPECT_EQ(z->intValue("userId"), 0);
    EXPECT_EQ(e->intValue("globalSessionId"), 0);
    // One workout has 0 and the other is empty, so each query must find exactly one; an empty
    // value does not equal 0.
    EXPECT_EQ(countIn(reopened, "Workout", Predicate::equal("userId", 0)), 1u);
    EXPECT_EQ(countIn(reopened, "Workout", Predicate::isNull("userId")), 1u);
    EXPECT_EQ(countIn(reopened, "Workout", Predicate::equal("globalSessionId", 0)), 2u);

    // Emptying again, and a required attribute left empty fails the save.
    EXPECT_TRUE(z->setValue("userId", core::Value()));
    // The setter accepts the empty value; that the attribute is required only counts at save, so
    // an object may be incomplete in between.
    EXPECT_TRUE(z->setValue("globalSessionId", core::Value()));
    core::Error error;
    EXPECT_FALSE(reopened->save(&error));
    EXPECT_EQ(storeErrorCode(error), ErrorCode::Validation);
    // The refused save keeps the pending changes, so filling this one value is enough. The emptied
    // `userId` is then written too, which makes two empty ones.
    EXPECT_TRUE(z->setInt("globalSessionId", 7));
    ASSERT_TRUE(reopened->save());
    EXPECT_EQ(storedCount("Workout", Predicate::isNull("userId")), 2u);
}

TEST_F(StoreValues, TypedValuesSurviveTheFile) {
    // Quotes, a comment mark, a semicolon and UTF-8 bytes would break or change SQL built by
    // pasting text.
    const std::string awkward = "O'Brien \"quoted\" -- ; DROP TABLE User; \xC3\xA9t\xC3\xA9";
    // Zero bytes at the start and inside show that the length is kept and reading does not stop at
    // a zero.
    const std::vector<uint8_t> bytes{0, 1, 2, 0xFF, 0, 'x'};
    std::string id;
    {
        auto context = openRoot();
        auto user = context->insert("User");
        EXPECT_TRUE(user->setInt("userId", 70000)); // kept whole: 32 bits
        EXPECT_TRUE(user->setInt("globalId", INT64_MIN));
        EXPECT_TRUE(user->setString("firstName", awkward));
        EXPECT_TRUE(user->setString("lastName", ""));
        EXPECT_TRUE(user->setDouble("weight", 75.3));
        EXPECT_TRUE(user->setDate("birthday", core::Date(-123456789.25)));
        EXPECT_TRUE(user->setData("avatar", bytes));
        auto level = context->insert("Level");
        // 70000 - 65536 = 4464 is what remains.
        EXPECT_TRUE(level->setInt("level", 70000)); // cut to 16 bits, as the attribute stores it
        EXPECT_EQ(level->intValue("level"), int16_t(70000));
        // Values of the wrong type are refused and change nothing.
        EXPECT_FALSE(user->setValue("firstName", 5));
        EXPECT_FALSE(user->setValue("userId", "5"));
        EXPECT_FALSE(user->setValue("noSuchKey", 5));
        EXPECT_EQ(user->stringValue("firstName"), awkward);
        id = user->objectIdText();
        ASSERT_TRUE(context->save());
    }
    auto context = openRoot();
    auto user = context->objectWithIdText(id);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->intValue("userId"), 70000);
    EXPECT_EQ(user->intValue("globalId"), INT64_MIN);
    EXPECT_EQ(user->stringValue("firstName"), awkward);
    EXPECT_EQ(user->stringValue("lastName"), "");
    EXPECT_EQ(user->value("email").isNull(), true);
    // The attribute is a Float, so the value comes back as the float nearest 75.3, which is not
    // the double 75.3.
    EXPECT_EQ(user->doubleValue("weight"), static_cast<double>(75.3f));
    EXPECT_EQ(user->dateValue("birthday"), core::Date(-123456789.25));
    EXPECT_EQ(user->dataValue("avatar"), bytes);
    auto values = user->attributeValues();
    // The eight attributes of User, with unset ones such as `email` included and relationships
    // left out.
    EXPECT_EQ(values.size(), 8u);
    EXPECT_TRUE(values["email"].isNull());
    EXPECT_EQ(countIn(context, "User", Predicate::equal("firstName", awkward)), 1u);
    // The double 75.3 must still match the stored float.
    EXPECT_EQ(countIn(context, "User", Predicate::equal("weight", 75.3)), 1u);
    EXPECT_EQ(countIn(context, "Level", Predicate::equal("level", int16_t(70000))), 1u);
    // The predicate's number is not cut to 16 bits: 4464 finds the level, 70000 does not.
    EXPECT_EQ(countIn(context, "Level", Predicate::equal("level", 70000)), 0u);
}

} // namespace
