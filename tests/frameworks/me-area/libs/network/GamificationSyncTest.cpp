// The gamification sync: its request body, the answer's records, and the call against the
// fake service.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationRequestParameter.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGamificationSync.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"

#include "core/Json.h"

using namespace network_test;

namespace {

// One item with every field that the reader knows, shared by the tests below. Numbers and times
// appear both as numbers and as text (resourceId 4711, entityId "17"), so that both forms are
// covered. Times are in milliseconds.
const char* const kBadge = R"({
    "entityType": "gamification", "entityId": "17", "resourceType": "badge", "resourceId": 4711,
    "resourceTimestamp": 1355000000250, "resourceVersionCreated": "1355000000000",
    "content": {"contentName": "situps_100", "categoryName": "situps", "appPlatform": "iphone",
                "appBranch": "situps", "appFeatureSet": "pro", "subscriptionType": "free", "sortOrder": "3",
                "groupType": "stack", "groupName": "Repetitions", "groupPriority": 2,
                "translations": {"title": "100 Sit-Ups", "fulfilledDescription": "Done",
                                 "nonFulfilledDescription": "Do 100"},
                "stateAssetBaseUrls": {"awarded": "https://img/a", "visible": "https://img/v",
                                       "secret": "https://img/s", "hidden": "https://img/h"}},
    "state": {"currentState": "awarded", "fulfilled": true, "fulfilledPercentage": 0.75,
              "stateReached": {"awarded": 1355000000250, "visible": "1355000000000"},
              "values": [{"type": "count", "value": 12}, {"type": "name", "value": "abc"}],
              "relatedResourceType": "runSession", "relatedResourceId": "99"}})";

TEST(ZVNetworkGamificationData, readsEveryFieldOfAnItem) {
    ZVNetworkGamificationData item(answer(kBadge));
    EXPECT_EQ(item.entityType(), "gamification");
    EXPECT_EQ(item.entityId(), 17);
    EXPECT_EQ(item.resourceType(), "badge");
    EXPECT_EQ(item.resourceId(), 4711);
    // Milliseconds become seconds with the fraction kept. A quarter of a second is exact in
    // binary, so the dates can be compared for equality.
    EXPECT_EQ(item.resourceTimestamp(), core::Date(1355000000.25));
    EXPECT_EQ(item.resourceVersionCreated(), core::Date(1355000000.0));

    ASSERT_TRUE(item.content());
    const auto& c = *item.content();
    EXPECT_EQ(c.contentName(), "situps_100");
    EXPECT_EQ(c.categoryName(), "situps");
    EXPECT_EQ(c.appPlatform(), "iphone");
    EXPECT_EQ(c.appBranch(), "situps");
    EXPECT_EQ(c.appFeatureSet(), "pro");
    EXPECT_EQ(c.subscriptionType(), "free");
    EXPECT_EQ(c.sortOrder(), 3);
    EXPECT_EQ(c.groupType(), "stack");
    EXPECT_EQ(c.groupName(), "Repetitions");
    EXPECT_EQ(c.groupPriority(), 2);
    EXPECT_EQ(c.title(), "100 Sit-Ups");
    EXPECT_EQ(c.descriptionFulfilled(), "Done");
    EXPECT_EQ(c.descriptionNonFulfilled(), "Do 100");
    EXPECT_EQ(c.imageBaseUrlAwarded(), "https://img/a");
    EXPECT_EQ(c.imageBaseUrlVisible(), "https://img/v");
    EXPECT_EQ(c.imageBaseUrlSecret(), "https://img/s");
    EXPECT_EQ(c.imageBaseUrlHidden(), "https://img/h");

    ASSERT_TRUE(item.state());
    const auto& s = *item.state();
    EXPECT_EQ(s.currentState(), "awarded");
    EXPECT_TRUE(s.fulfilled());
    EXPECT_FLOAT_EQ(s.fulfilledPercentage(), 0.75f);
    EXPECT_EQ(s.stateReachedAwarded(), core::Date(1355000000.25));
    EXPECT_EQ(s.stateReachedVisible(), core::Date(1355000000.0));
    // stateReached names just two of the four states; the other two have no date instead of a zero
    // one.
    EXPECT_FALSE(s.stateReachedSecret());
    EXPECT_FALSE(s.stateReachedHidden());
    ASSERT_TRUE(s.values());
    ASSERT_EQ(s.values()->size(), 2u);
    // The JSON holds the number 12 here and a text in the second entry. Values are kept as text,
    // so both kinds fit in one list.
    EXPECT_EQ(s.values()->at(0).value(), "12");
    EXPECT_EQ(s.values()->at(0).valueType(), "count");
    EXPECT_EQ(s.relatedResourceType(), "runSession");
    EXPECT_EQ(s.relatedResourceId(), 99);

    // The share 0.75 is printed as 75.0%, and the 1 after it is the fulfilled flag. The group
    // shows its type, then its priority, then its name.
    EXPECT_EQ(item.description(), "[badge] (id 4711) 100 Sit-Ups / 75.0% - 1 / cat: situps / grp: stack 2 "
                                  "Repetitions / values: (12 (count), abc (name))");
}

// An object with at least one key is kept even if nothing useful is in it, as the state here; an
// object without keys counts as missing, as the loop below shows. Lists and texts that are empty
// or null read as none.
TEST(ZVNetworkGamificationData, emptyOrMissingPartsReadAsNone) {
    ZVNetworkGamificationData item(answer(R"({"resourceType": "record",
        "content": {"contentName": "x", "translations": {}, "stateAssetBaseUrls": null},
        "state": {"values": [], "stateReached": {}}})"));
    ASSERT_TRUE(item.content());
    EXPECT_EQ(item.content()->contentName(), "x");
    EXPECT_FALSE(item.content()->title());
    EXPECT_FALSE(item.content()->descriptionFulfilled());
    EXPECT_FALSE(item.content()->imageBaseUrlAwarded());
    EXPECT_FALSE(item.content()->categoryName());
    ASSERT_TRUE(item.state());
    EXPECT_FALSE(item.state()->values());
    EXPECT_FALSE(item.state()->stateReachedAwarded());
    // Flags and numbers have no missing state: they fall back to false and 0, while dates and
    // texts stay unset.
    EXPECT_FALSE(item.state()->fulfilled());
    EXPECT_EQ(item.entityId(), 0);
    EXPECT_FALSE(item.resourceTimestamp());

    // Four ways to have no content and no state: empty objects, nulls, values of the wrong type,
    // and absent keys. None of them may fail the whole item.
    for (const char* json : {R"({"content": {}, "state": {}})", R"({"content": null, "state": null})",
                             R"({"content": "text", "state": [1]})", "{}"}) {
        ZVNetworkGamificationData empty(answer(json));
        EXPECT_FALSE(empty.content()) << json;
        EXPECT_FALSE(empty.state()) << json;
    }
    // A default item must be printable too: missing texts show as (null), missing numbers as 0.
    EXPECT_EQ(ZVNetworkGamificationData().description(),
              "[(null)] (id 0) (null) / 0.0% - 0 / cat: (null) / grp: (null) 0 (null) / values: (null)");
}

TEST(ZVNetworkGamificationDataSuccessResponse, listsAndTheServiceTime) {
    // The sample is spliced in between a text and a null. Entries that are not objects are
    // skipped, so the list of three yields one record.
    ZVNetworkGamificationDataSuccessResponse numbers(
        200, answer(std::string(R"({"now": 1355000000250, "badges": [], "records": [)") + kBadge +
                    R"(, "not an item", null]})"));
    ZVNetworkGamificationDataSuccessResponse text(200, answer(R"({"now": "1355000000250", "badges": null})"));
    EXPECT_EQ(numbers.now(), core::Date(1355000000.25));
    // The service's time may come as a number or as text, and both give the same date.
    EXPECT_EQ(text.now(), numbers.now());
    // An empty list and a null list both read as none, so a caller checks for presence and does
    // not have to expect an empty list.
    EXPECT_FALSE(numbers.badges());
    ASSERT_TRUE(numbers.records());
    EXPECT_EQ(numbers.records()->size(), 1u);
    EXPECT_FALSE(text.badges());
    EXPECT_FALSE(text.records());

    // An answer without a body is accepted as well and leaves everything unset.
    ZVNetworkGamificationDataSuccessResponse nothing(200, std::nullopt);
    EXPECT_FALSE(nothing.now());
    EXPECT_FALSE(nothing.badges());
}

TEST(ZVNetworkGamificationRequestParameter, holdsTheDateAsServerTimestampText) {
    ZVNetworkGamificationRequestParameter parameter;
    // Without a date the parameter adds no key at all. The text "0" that a first sync sends is
    // therefore not put in by a default parameter.
    EXPECT_TRUE(parameter.dictionary().empty());
    parameter.setLastUpdatedAt(core::Date(1355000000.25));
    EXPECT_EQ(parameter.dictionary(), (core::Dictionary{{"lastUpdatedAt", "1355000000250"}}));
}

// Stores one recent badge and one older record, so that a sync date between the two can tell
// filtered answers from full ones.
class GamificationSyncTest : public EngineFixture {
protected:
    void SetUp() override {
        // Comes first because it creates the fake and the engine that the following calls need.
        EngineFixture::SetUp();
        records = fakews::addRecordCalls(fake);
        records->update([](fakews::RecordCallsState& s) {
            // The service's time lies about 100 seconds after the badge's timestamp of
            // 1355000000250, so the two cannot be mistaken for each other in an answer.
            s.now = 1355000100000;
            s.badges = {fakews::Json::parse(kBadge)};
            fakews::Json old = fakews::Json::parse(kBadge);
            // A different id shows that a record in the answer is this older one and not the
            // badge.
            old["resourceId"] = 1;
            old["resourceTimestamp"] = 1354000000000;
            s.records = {old};
        });
        loggedIn();
    }
    std::shared_ptr<fakews::RecordCalls> records;
};

// No date means that the client has nothing yet. The key is still sent, as "0", unlike in the
// heart-rate sync, which leaves it out. Both stored items are newer than that and come back.
TEST_F(GamificationSyncTest, aFirstSyncSendsTheTextZeroAndGetsEverything) {
    auto outcome = Outcome::make();
    engine->syncGamificationDataWithLastUpdatedAtSuccessError(
        std::nullopt, outcome->success<ZVNetworkGamificationDataSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(fake.requestsTo("/users/gamification/sync").at(0).json, (fakews::Json{{"lastUpdatedAt", "0"}}));

    auto response =
        std::dynamic_pointer_cast<ZVNetworkGamificationDataSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->now(), core::Date(1355000100.0));
    ASSERT_TRUE(response->badges() && response->records());
    EXPECT_EQ(response->badges()->at(0).content()->title(), "100 Sit-Ups");
    EXPECT_EQ(response->records()->at(0).resourceId(), 1);
    EXPECT_TRUE(outcome->allOnMainThread);
}

TEST_F(GamificationSyncTest, aLaterSyncSendsItsMillisecondsAndGetsWhatChanged) {
    auto outcome = Outcome::make();
    // Lies between the older record (1354000000) and the badge (1355000000.25), so just the badge
    // counts as changed.
    engine->syncGamificationDataWithLastUpdatedAtSuccessError(
        core::Date(1354500000.25), outcome->success<ZVNetworkGamificationDataSuccessResponse>(),
        outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(fake.requestsTo("/users/gamification/sync").at(0).json,
              (fakews::Json{{"lastUpdatedAt", "1354500000250"}}));
    auto response =
        std::dynamic_pointer_cast<ZVNetworkGamificationDataSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->badges());
    EXPECT_EQ(response->badges()->size(), 1u);
    EXPECT_FALSE(response->records()); // the service's empty list reads as none
}

TEST_F(GamificationSyncTest, anErrorStatusReachesTheErrorCallback) {
    // Bound to the sync's path, so that other calls would still be answered normally. It has to be
    // set before the request is made.
    fake.addFault(fakews::Fault::withStatus(503, "/users/gamification/sync"));
    auto outcome = Outcome::make();
    engine->syncGamificationDataWithLastUpdatedAtSuccessError(
        std::nullopt, outcome->success<ZVNetworkGamificationDataSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    // Exactly one error and, since the wait ended at a count of one, no success beside it.
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 503);
}

} // namespace
