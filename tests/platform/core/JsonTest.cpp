/*
 * Checks the JSON reader and writer by turning Value trees into text and back, and by feeding them
 * input at the edges of the format. Parsing yields an optional-like result, which the tests check
 * before dereferencing, so a refused document ends a test instead of being read. Typed reads of a
 * wrong type are expected to come back empty, with no conversion.
 */
#include "core/Json.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using core::Array;
using core::Dictionary;
using core::Json;
using core::Value;

TEST(Json, RoundTripKeepsTypesAndNesting) {
    Value original(Dictionary{
        {"name", "Zoë \"quoted\"\n"},
        {"count", 42},
        {"big", int64_t{9007199254740993}},
        {"ratio", 0.1},
        {"whole", 2.0},
        {"on", true},
        {"none", Value()},
        {"list", Array{1, "two", Array{}, Dictionary{{"x", -3}}}},
    });
    std::string text = Json::serialize(original);
    auto parsed = Json::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, original) << text;
    // A whole double has to be written so that it reads back as a double; a bare 2 would return as
    // an integer.
    EXPECT_EQ((*parsed)["whole"].type(), Value::Type::Double);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this fails if integers pass
    // through floating point in either direction.
    EXPECT_EQ((*parsed)["big"].asInt(), 9007199254740993);
    EXPECT_EQ(Json::serialize(*parsed), text);
}

TEST(Json, CompactTextWithSortedKeys) {
    EXPECT_EQ(Json::serialize(Value(Dictionary{{"b", 1}, {"a", Array{true, Value()}}})),
              R"({"a":[true,null],"b":1})");
    EXPECT_EQ(Json::serialize(Value("é")), "\"é\"");
}

TEST(Json, WhatJsonCannotHold) {
    EXPECT_EQ(Json::serialize(Value(core::Date(1.5))), "1.5");
    EXPECT_EQ(Json::serialize(Value(std::nan(""))), "null");
    EXPECT_EQ(Json::serialize(Value::fromObject(std::make_shared<int>(1))), "null");
    // Invalid UTF-8 is replaced instead of failing the document.
    EXPECT_EQ(Json::serialize(Value(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, WrongTypesReadAsAbsent) {
    auto parsed = Json::parse(R"({"count":"5","name":7,"list":{"a":1},"flag":"true","n":null})");
    ASSERT_TRUE(parsed);
    const Value& v = *parsed;
    EXPECT_EQ(v["count"].asInt(), std::nullopt);
    EXPECT_EQ(v["name"].asString(), nullptr);
    EXPECT_EQ(v["list"].asArray(), nullptr);
    EXPECT_EQ(v["flag"].asBool(), std::nullopt);
    EXPECT_TRUE(v["n"].isNull());
    // An absent key reads as a null Value that can itself be indexed, by key or by position, so
    // chains need no check at each step.
    EXPECT_TRUE(v["missing"]["deeper"][3].isNull());
    EXPECT_EQ(v["count"].intOr(-1), -1);
}

TEST(Json, NumbersBeyondSixtyFourBitsBecomeDoubles) {
    auto parsed = Json::parse("[18446744073709551615, -9223372036854775808, 1e400]");
    // 1e400 does not fit a double: the parser refuses the document.
    EXPECT_FALSE(parsed);
    parsed = Json::parse("[18446744073709551615, -9223372036854775808]");
    ASSERT_TRUE(parsed);
    // 18446744073709551615 is 2^64 - 1, above INT64_MAX, so it becomes a double; the second
    // element is exactly INT64_MIN and stays an integer.
    EXPECT_EQ((*parsed)[0].type(), Value::Type::Double);
    EXPECT_EQ((*parsed)[1].asInt(), INT64_MIN);
}

TEST(Json, InvalidTextIsNone) {
    // The last entry is a raw 0xff byte inside a string: the writer replaces such a byte, but the
    // reader refuses it.
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "'a'", "{\"a\" 1}", "\"\xff\""}) {
        EXPECT_FALSE(Json::parse(bad)) << bad;
    }
    EXPECT_TRUE(Json::parse("  {\"a\": [] }\n"));
    EXPECT_TRUE(Json::parse("3"));
}

TEST(Json, DeepNestingIsRefusedNotOverflowed) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(Json::parse(nested(Json::kMaxDepth)));
    EXPECT_FALSE(Json::parse(nested(Json::kMaxDepth + 1)));
    // A parser that recursed without a limit could exhaust the stack at a million levels.
    EXPECT_FALSE(Json::parse(nested(1000000)));
}

} // namespace
