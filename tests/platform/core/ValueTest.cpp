/*
 * Checks how core::Value reports its type, converts between types, looks up nested entries and
 * compares. The typed reads answer only when the stored value fits, while the reads with an "Or"
 * suffix return the given default instead. Lookups on a wrong shape give a null Value, so that a
 * path can be followed without checking each step. Thing and Other serve as foreign types for
 * values that wrap a shared object.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using core::Array;
using core::Date;
using core::Dictionary;
using core::Value;

namespace {
// Wrapped in a Value by the tests; the default member value makes two fresh instances equal in
// content.
struct Thing {
    int n = 0;
};
struct Other {};
} // namespace

TEST(ValueTest, TypedReadsAnswerOnlyWhatFits) {
    // One value with the answer expected from each typed read. An empty optional means that the
    // read must give nothing.
    struct Row {
        const char* what;
        Value v;
        Value::Type type;
        std::optional<bool> b;
        std::optional<int64_t> i;
        std::optional<double> d;
        bool isString, isDate, isArray, isDictionary;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Numbers convert where they fit: -2.75 is cut towards zero to -2, while 1e30 is beyond
    // int64_t and has no integer, though it still reads as true. Numeric text converts to nothing.
    Row rows[] = {
        {"null", Value(), Value::Type::Null, {}, {}, {}, false, false, false, false},
        {"true", Value(true), Value::Type::Bool, true, 1, 1.0, false, false, false, false},
        {"int", Value(42), Value::Type::Integer, true, 42, 42.0, false, false, false, false},
        {"zero", Value(0), Value::Type::Integer, false, 0, 0.0, false, false, false, false},
        {"double", Value(-2.75), Value::Type::Double, true, -2, -2.75, false, false, false, false},
        {"huge double", Value(1e30), Value::Type::Double, true, {}, 1e30, false, false, false, false},
        {"nan", Value(nan), Value::Type::Double, {}, {}, {}, false, false, false, false},
        {"numeric text", Value("12"), Value::Type::String, {}, {}, {}, true, false, false, false},
        {"date", Value(Date(1000)), Value::Type::Date, {}, {}, {}, false, true, false, false},
        {"array", Value(Array{1, "x"}), Value::Type::Array, {}, {}, {}, false, false, true, false},
        {"dictionary",
         Value(Dictionary{{"k", 1}}),
         Value::Type::Dictionary,
         {},
         {},
         {},
         false,
         false,
         false,
         true},
        {"object",
         Value::fromObject(std::make_shared<Thing>()),
         Value::Type::Object,
         {},
         {},
         {},
         false,
         false,
         false,
         false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.v.type(), r.type);
        EXPECT_EQ(r.v.asBool(), r.b);
        EXPECT_EQ(r.v.asInt(), r.i);
        // NaN is unequal to itself, so comparing the optionals would fail. The row leaves d empty
        // as a marker, and this branch checks that instead.
        if (r.type == Value::Type::Double && std::isnan(*r.v.asDouble())) {
            EXPECT_FALSE(r.d);
        } else {
            EXPECT_EQ(r.v.asDouble(), r.d);
        }
        EXPECT_EQ(r.v.asString() != nullptr, r.isString);
        EXPECT_EQ(r.v.asDate().has_value(), r.isDate);
        EXPECT_EQ(r.v.asArray() != nullptr, r.isArray);
        EXPECT_EQ(r.v.asDictionary() != nullptr, r.isDictionary);
    }
}

TEST(ValueTest, LookupsAndDefaultsOnWrongShapes) {
    Value v(Dictionary{
        {"name", "Ann"}, {"age", 31}, {"tags", Array{"a", "b"}}, {"nested", Dictionary{{"x", 1.5}}}});
    EXPECT_EQ(v["name"].stringOr("?"), "Ann");
    EXPECT_EQ(v["age"].intOr(0), 31);
    EXPECT_EQ(v["age"].stringOr("?"), "?"); // a number is no text
    EXPECT_EQ(v["name"].intOr(-1), -1);     // and text no number
    EXPECT_EQ(v["tags"][1].stringOr(""), "b");
    // An index past the end gives null, not an error.
    EXPECT_TRUE(v["tags"][2].isNull());
    EXPECT_EQ(v["nested"]["x"].doubleOr(0), 1.5);
    // The first lookup already gives null, and each further one on null gives null again.
    EXPECT_TRUE(v["missing"]["deeper"][0].isNull());
    EXPECT_TRUE(v["name"]["x"].isNull());
    EXPECT_TRUE(v[0].isNull());
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v["tags"].size(), 2u);
    // The size counts elements of containers; text has none, whatever its length.
    EXPECT_EQ(v["name"].size(), 0u);
    EXPECT_FALSE(Value().boolOr(false));
}

TEST(ValueTest, ObjectsReadBackWithTheirOwnTypeOnly) {
    auto thing = std::make_shared<Thing>();
    thing->n = 5;
    Value v = Value::fromObject(thing);
    // The same shared pointer comes back, not a copy of the object.
    ASSERT_EQ(v.object<Thing>(), thing);
    EXPECT_EQ(v.object<Other>(), nullptr);
    EXPECT_EQ(Value(3).object<Thing>(), nullptr);
    // An empty pointer becomes a plain null Value and not an object without content.
    EXPECT_TRUE(Value::fromObject(std::shared_ptr<Thing>()).isNull());
}

TEST(ValueTest, Equality) {
    auto a = std::make_shared<Thing>(), b = std::make_shared<Thing>();
    // Integers and doubles compare by number. A bool stays apart, even though Value(true) reads as
    // the integer 1.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(Array{1, "a", Dictionary{{"k", Date(5)}}}),
              Value(Array{1, "a", Dictionary{{"k", Date(5)}}}));
    EXPECT_NE(Value(Array{1, 2}), Value(Array{1, 3}));
    EXPECT_EQ(Value::fromObject(a), Value::fromObject(a));
    // The two things have equal content but are different objects, and identity is what counts.
    EXPECT_NE(Value::fromObject(a), Value::fromObject(b));
    EXPECT_EQ(Value(), Value(nullptr));
}
