// The query bodies and cache keys, and the lenient reading of the answers.
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPageRequest.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardRequest.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

#include "core/Json.h"

#include <gtest/gtest.h>

namespace {

// Checks the data side of the leaderboard without a network: request objects become JSON bodies
// and cache keys, and answer bodies become slots, excerpts and landing pages. Expected bodies and
// sample answers are written as JSON text and go through one helper, which records a failure and
// returns an empty dictionary when the text is not an object. The parser tests feed such
// dictionaries in directly, while the response tests add the HTTP status in front, which decides
// whether the body is parsed at all. No state is shared between the tests.
core::Dictionary dictionary(const std::string& json) {
    auto value = core::Json::parse(json);
    EXPECT_TRUE(value && value->asDictionary()) << json;
    return value && value->asDictionary() ? *value->asDictionary() : core::Dictionary{};
}

TEST(LeaderboardRequest, BodiesAndCacheKeys) {
    // One row gives a request with its expected body and key. The key joins application, board,
    // user id, top, bottom, ranks around the user, year, month, week and the friends flag with
    // dashes.
    struct Case {
        const char* name;
        ZVNLeaderboardRequest request;
        const char* body;
        const char* cacheKey;
    };
    // Parts that are not set are left out of the body but stand as 0 in the key, so each position
    // keeps its meaning. For {101, 100} in week 53 of 2020 the key ends in 101-200-0-2020-0-53-0:
    // top, bottom, no ranks, year, no month, week, no friends. A negative week of -4 counts as not
    // set and also becomes 0.
    const Case cases[] = {
        {"friends range of a year",
         ZVNLeaderboardRequest::createWithRange("com_zelvor_situps", "repetitions", 123, {1, 20}, 2013, 0, 0,
                                                true),
         R"({"userId":"123","rangeTop":"1","rangeBottom":"20","filter":{"year":"2013","friendsOnly":true}})",
         "com_zelvor_situps-repetitions-123-1-20-0-2013-0-0-1"},
        {"ranks around the user, overall",
         ZVNLeaderboardRequest::createWithRanksAroundUser("com_zelvor_situps", "max_repetitions", 123, 100, 0,
                                                          0, 0, false),
         R"({"userId":"123","ranksAroundUser":"100"})",
         "com_zelvor_situps-max_repetitions-123-0-0-100-0-0-0-0"},
        {"week of a year",
         ZVNLeaderboardRequest::createWithRange("app", "repetitions", 7, {101, 100}, 2020, 0, 53, false),
         R"({"userId":"7","rangeTop":"101","rangeBottom":"200","filter":{"year":"2020","week":"53"}})",
         "app-repetitions-7-101-200-0-2020-0-53-0"},
        {"month, negative parts left out",
         ZVNLeaderboardRequest::createWithRange("app", "repetitions", 7, {1, 3}, 2021, 1, -4, false),
         R"({"userId":"7","rangeTop":"1","rangeBottom":"3","filter":{"year":"2021","month":"1"}})",
         "app-repetitions-7-1-3-0-2021-1-0-0"},
        {"no range given",
         ZVNLeaderboardRequest::createWithRange("app", "repetitions", 7, {ZVNLeaderboardRangeNotFound, 0}, 0,
                                                0, 0, false),
         R"({"userId":"7","rangeTop":"2147483647","rangeBottom":"2147483646"})",
         "app-repetitions-7-2147483647-2147483646-0-0-0-0-0"},
        {"64-bit user id",
         ZVNLeaderboardRequest::createWithRanksAroundUser("app", "repetitions", 0x0000138800001092ULL, 5, 0,
                                                          0, 0, true),
         R"({"userId":"21474836484242","ranksAroundUser":"5","filter":{"friendsOnly":true}})",
         "app-repetitions-21474836484242-0-0-5-0-0-0-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is parsed first, so the comparison is about content and not about
        // spacing.
        EXPECT_EQ(core::Value(c.request.requestParameters()), core::Value(dictionary(c.body)));
        EXPECT_EQ(c.request.cacheKey(), c.cacheKey);
    }
    ZVNLeaderboardRequest request = ZVNLeaderboardRequest::createWithRange(
        "com_zelvor_situps", "max_repetitions", 99, {1, 3}, 0, 0, 0, false);
    EXPECT_EQ(request.application(), "com_zelvor_situps");
    EXPECT_EQ(request.leaderboard(), "max_repetitions");
    EXPECT_EQ(request.globalUserId(), 99u);

    // The landing page request carries nothing but the user id, as decimal text: 0x1388 * 2^32 +
    // 0x1092 = 5000 * 4294967296 + 4242 = 21474836484242.
    auto landing = ZVNLeaderboardLandingPageRequest::create("com_zelvor_situps", 0x0000138800001092ULL);
    EXPECT_EQ(core::Value(landing.requestParameters()),
              core::Value(dictionary(R"({"userId":"21474836484242"})")));
    EXPECT_EQ(landing.globalUserId(), 0x0000138800001092ULL);
}

TEST(LeaderboardResponseParser, ReadsSlotsLeniently) {
    // The entries mix the forms a value may take: numbers, numbers as text, null, text given as a
    // number, and one entry that is not an object.
    auto excerpt = ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(core::Value(dictionary(R"({
        "totalEntries": "250",
        "entries": [
            {"userId": 21474836484242, "entryNumber": 41, "rank": 40, "name": "Anna", "score": 3850.5,
             "avatarUrl": "https://img.example/a.png", "isFriend": true},
            "not a slot",
            {"userId": "17", "entryNumber": "42", "rank": "42", "name": null, "score": "12", "isFriend": "YES"},
            {"userId": null, "name": 12, "isFriend": 0}
        ]})")));
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->totalEntries(), 250);
    // Four entries give three slots, because the plain string is skipped without leaving a gap.
    // Index 1 below is therefore the third entry of the answer.
    ASSERT_EQ(excerpt->requestedSlots().size(), 3u);

    const ZVNLeaderboardSlot& anna = *excerpt->requestedSlots()[0];
    EXPECT_EQ(anna.globalUserId(), 0x0000138800001092ULL);
    EXPECT_EQ(anna.entryNumber(), 41);
    EXPECT_EQ(anna.rank(), 40);
    EXPECT_EQ(anna.name(), "Anna");
    EXPECT_FLOAT_EQ(anna.score(), 3850.5f);
    EXPECT_EQ(anna.avatarUrl(), "https://img.example/a.png");
    EXPECT_TRUE(anna.isFriend());
    // The answer has no key for this. The parser leaves the flag false, and marking the user's own
    // slots is up to the module.
    EXPECT_FALSE(anna.isMe());

    const ZVNLeaderboardSlot& texts = *excerpt->requestedSlots()[1];
    EXPECT_EQ(texts.globalUserId(), 17u);
    EXPECT_EQ(texts.entryNumber(), 42);
    // A null name becomes an empty string, so it reads the same as a name that was never sent.
    EXPECT_EQ(texts.name(), "");
    EXPECT_FLOAT_EQ(texts.score(), 12.0f);
    // The text "YES" counts as true, just as the JSON true of the first slot does.
    EXPECT_TRUE(texts.isFriend());

    const ZVNLeaderboardSlot& sparse = *excerpt->requestedSlots()[2];
    // A null id reads as 0, and the slot is kept in the list all the same.
    EXPECT_EQ(sparse.globalUserId(), 0u);
    // A number where text is expected is turned into its text form and not dropped.
    EXPECT_EQ(sparse.name(), "12");
    EXPECT_FALSE(sparse.isFriend());

    // Anything but an object is an empty excerpt; only objects are slots.
    auto none = ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(core::Value("[]"));
    EXPECT_EQ(none->totalEntries(), 0);
    EXPECT_TRUE(none->requestedSlots().empty());
    // A single slot or a landing page of the wrong type gives null, unlike an excerpt, which is
    // then an empty object. Callers of these two have to check for null.
    EXPECT_EQ(ZVNLeaderboardResponseParser::parseLeaderboardSlot(core::Value(3)), nullptr);
    EXPECT_EQ(ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(core::Value(core::Array{})), nullptr);
    // The fields are read independently: entries of the wrong type give no slots, but the total of
    // 3 beside them is kept.
    auto noEntries = ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(
        core::Value(dictionary(R"({"totalEntries": 3, "entries": {"a": 1}})")));
    EXPECT_EQ(noEntries->totalEntries(), 3);
    EXPECT_TRUE(noEntries->requestedSlots().empty());
}

TEST(LeaderboardResponseParser, ReadsTheLandingPagesTwoLists) {
    auto page = ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(core::Value(dictionary(R"({
        "repetitions": {"entries": [{"userId": 1, "entryNumber": 1}, {"userId": 2, "entryNumber": 2}]},
        "maxRepetitions": {"entries": [{"userId": 3, "entryNumber": 1}]}})")));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->repetitionSlots().size(), 2u);
    EXPECT_EQ(page->repetitionSlots()[1]->globalUserId(), 2u);
    // The record slots come from the key "maxRepetitions", so the name in the answer differs from
    // the accessor's.
    ASSERT_EQ(page->recordSlots().size(), 1u);
    EXPECT_EQ(page->recordSlots()[0]->globalUserId(), 3u);

    // A list of the wrong shape costs only that list. An array instead of an object, or null
    // entries, leaves it empty while the page itself still exists.
    auto partial = ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(
        core::Value(dictionary(R"({"repetitions": [1, 2], "maxRepetitions": {"entries": null}})")));
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->repetitionSlots().empty());
    EXPECT_TRUE(partial->recordSlots().empty());
}

TEST(LeaderboardResponses, OnlyStatus200IsRead) {
    // One body serves both response types: the excerpt reads the top-level entries, the landing
    // page the ones inside "repetitions".
    const core::Dictionary body =
        dictionary(R"({"totalEntries": 1, "entries": [{"userId": 5, "entryNumber": 1}],
        "repetitions": {"entries": [{"userId": 5}]}})");
    ZVNLeaderboardSuccessResponse ok(200, body);
    ASSERT_TRUE(ok.leaderboardExerpt());
    EXPECT_EQ(ok.leaderboardExerpt()->requestedSlots().size(), 1u);
    ZVNLeaderboardLandingPageSuccessResponse landing(200, body);
    ASSERT_TRUE(landing.landingPage());
    EXPECT_EQ(landing.landingPage()->repetitionSlots().size(), 1u);

    // These statuses are successes in HTTP too, and the body is the same readable one, so the null
    // results come from the status alone.
    for (int status : {201, 202, 204, 299}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(ZVNLeaderboardSuccessResponse(status, body).leaderboardExerpt(), nullptr);
        EXPECT_EQ(ZVNLeaderboardLandingPageSuccessResponse(status, body).landingPage(), nullptr);
    }
    // A 200 without a body is an empty list, not a missing one.
    ZVNLeaderboardSuccessResponse empty(200, std::nullopt);
    ASSERT_TRUE(empty.leaderboardExerpt());
    EXPECT_EQ(empty.leaderboardExerpt()->totalEntries(), 0);
}

TEST(LeaderboardSlot, EqualityAndDescription) {
    ZVNLeaderboardSlot a;
    a.setGlobalUserId(0x0000138800001092ULL);
    a.setEntryNumber(3);
    a.setRank(2);
    a.setName("Tom B.");
    a.setScore(30123);
    a.setAvatarUrl("https://img.example/t.png");
    // Only the id is the same as in the first slot; name, rank and score differ, which shows that
    // equality looks at the id alone.
    ZVNLeaderboardSlot b;
    b.setGlobalUserId(0x0000138800001092ULL);
    b.setName("someone else");
    ZVNLeaderboardSlot low;
    // 0x1092 is the low half of the other id, so a comparison cut to 32 bits would call the two
    // equal.
    low.setGlobalUserId(0x1092);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.isEqual(low)) << "the whole 64-bit id counts";
    // The score is written with two decimals, so 30123 appears as 30123.00.
    EXPECT_EQ(a.description(), "ZVNLeaderboardSlot - entryNumber: 3, globalUserId: 21474836484242, rank: 2, "
                               "name: Tom B., score: 30123.00, avatarUrl: https://img.example/t.png");
}

} // namespace
