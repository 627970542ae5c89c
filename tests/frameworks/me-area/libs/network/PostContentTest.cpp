// Post content for social networks: the post key and parameters of each fitness event, the
// heart-rate summary, the communities' paths and answers.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/records/ZVNHeartRateMeasurementSocialMedia.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkBadgeAward.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessStatistic.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLevelInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkRecordSet.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSessionCompleted.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForHeartRateSummary.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForSession.h"
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNGooglePlusPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"

#include "core/Json.h"
#include "core/Log.h"

using namespace network_test;
using Json = fakews::Json;

namespace {

// The duration is given in seconds; the tests below expect it as 95000 milliseconds in the
// parameters.
std::shared_ptr<ZVNetworkSessionCompleted> sitUpSession() {
    auto event = std::make_shared<ZVNetworkSessionCompleted>();
    event->setSportTypeId(64);
    event->setRepetitions(35);
    event->setDuration(95);
    return event;
}

// The body a request would send, as the fake reads JSON.
Json bodyOf(const ZVServerOperation& request) {
    // The body is dereferenced unchecked, so this takes only requests that have one. Writing and
    // parsing it again lets the tests compare JSON values with the types they have on the wire:
    // the number 62 differs from the text "62".
    return Json::parse(core::Json::serialize(core::Value(*request.requestHttpBody())));
}

// Level, month and year are all filled whatever the type, so the cases below show which of them
// each type lets into the parameters. 4000 seconds become 4000000 milliseconds there.
std::shared_ptr<ZVNetworkFitnessStatistic> statistic(int32_t type) {
    auto event = std::make_shared<ZVNetworkFitnessStatistic>();
    event->setSportTypeId(64);
    event->setLevel(3);
    event->setMonth(7);
    event->setYear(2013);
    event->setRepetitions(900);
    event->setRepetitionsPerDay(30);
    event->setRecord(60);
    event->setDuration(4000);
    event->setFitnessType(type);
    return event;
}

// Each event goes through a request, and its whole body is compared, so a parameter too many fails
// as a missing one does.
TEST(ZVServerRequestSocialMediaPostContentForSession, postKeysAndParametersOfEachEvent) {
    auto level = std::make_shared<ZVNetworkLevelInfo>();
    level->setTrainingsDay(4);
    level->setTrainingsDaysTotal(18);
    level->setLevel(2);
    level->setSportTypeId(64);
    level->setGoal(100);
    level->setRepetitions(40);
    level->setRepetitionsToGo(60);
    level->setDuration(300);
    level->setRecord(45);
    auto record = std::make_shared<ZVNetworkRecordSet>();
    record->setSportTypeId(64);
    record->setRecord(61);
    record->setDuration(5000000); // beyond 32 bits in milliseconds
    auto badge = std::make_shared<ZVNetworkBadgeAward>();
    badge->setBadgeName("Century");
    badge->setPictureBaseUrl("https://img/b");
    badge->setContentName(""); // no value: left out

    struct Case {
        std::shared_ptr<ZVNetworkFitnessEvent> event;
        std::string postKey;
        Json parameters;
    };
    // The four statistics types share five parameters; type 1 adds the level, 2 the month, 3 the
    // year and 4 nothing. The plain base event at the end has no kind of its own and gives an
    // empty post key with empty parameters.
    const Case cases[] = {
        {level, "Fitness.levelInfo",
         Json{{"trainingDay", 4},
              {"trainingDaysTotal", 18},
              {"level", 2},
              {"sportTypeId", 64},
              {"goal", 100},
              {"repetitions", 40},
              {"repetitionsToGo", 60},
              {"duration", 300000},
              {"record", 45}}},
        {sitUpSession(), "Fitness.sessionCompleted",
         Json{{"sportTypeId", 64}, {"repetitions", 35}, {"duration", 95000}}},
        {record, "Fitness.recordSet", Json{{"sportTypeId", 64}, {"record", 61}, {"duration", 5000000000LL}}},
        {badge, "Fitness.badgeAwarded", Json{{"badgeName", "Century"}, {"pictureBaseUrl", "https://img/b"}}},
        {statistic(1), "Fitness.statisticsByLevel",
         Json{{"sportTypeId", 64},
              {"repetitions", 900},
              {"repetitionsPerDay", 30},
              {"duration", 4000000},
              {"record", 60},
              {"level", 3}}},
        {statistic(2), "Fitness.statisticsByMonth",
         Json{{"sportTypeId", 64},
              {"repetitions", 900},
              {"repetitionsPerDay", 30},
              {"duration", 4000000},
              {"record", 60},
              {"month", 7}}},
        {statistic(3), "Fitness.statisticsByYear",
         Json{{"sportTypeId", 64},
              {"repetitions", 900},
              {"repetitionsPerDay", 30},
              {"duration", 4000000},
              {"record", 60},
              {"year", 2013}}},
        {statistic(4), "Fitness.statisticsOverall",
         Json{{"sportTypeId", 64},
              {"repetitions", 900},
              {"repetitionsPerDay", 30},
              {"duration", 4000000},
              {"record", 60}}},
        {std::make_shared<ZVNetworkFitnessEvent>(), "", Json::object()},
    };
    for (const Case& c : cases) {
        // No user message is passed, and none of the expected parameters has a "message" entry: an
        // absent message is left out rather than sent empty.
        ZVServerRequestSocialMediaPostContentForSession request(
            ZVServerRequestSocialMediaPostContentBase::Twitter, std::nullopt, c.event);
        EXPECT_EQ(bodyOf(request), (Json{{"postKey", c.postKey}, {"parameters", c.parameters}})) << c.postKey;
    }

    // The capture has to be in place before the request is built, as the line may be logged then
    // or when the body is read.
    core::LogCapture log;
    // Type 9 is none of the four known ones. The post key stays empty, yet five parameters are
    // sent, as many as for type 4, which adds no level or period.
    ZVServerRequestSocialMediaPostContentForSession unknown(0, std::nullopt, statistic(9));
    EXPECT_EQ(bodyOf(unknown)["postKey"], "");
    EXPECT_EQ(bodyOf(unknown)["parameters"].size(), 5u);
    EXPECT_TRUE(log.contains("Unsuppported fitness statistics type 9"));
}

// Unlike the fitness events, whose numbers stay numbers, this request writes its numbers as texts.
TEST(ZVServerRequestSocialMediaPostContentForHeartRateSummary, parametersAreTextsAndOptionalOnesStayOut) {
    ZVNHeartRateMeasurementSocialMedia summary;
    summary.setHeartRate(62);
    summary.setMeasurementType(1);
    summary.setNumberOfMeasurements(7);
    ZVServerRequestSocialMediaPostContentForHeartRateSummary plain(1, std::nullopt, summary);
    EXPECT_EQ(plain.requestURL(), "/socialMedia/v2/sportSession/twitter");
    // The comparison is with the whole body, so it also shows that the resting heart rate, the
    // session id and the message are absent while they are unset.
    EXPECT_EQ(bodyOf(plain),
              (Json{{"postKey", "Health.heartRate.summary"},
                    {"parameters",
                     {{"heartRate", "62"}, {"measurementType", "1"}, {"numberOfMeasurements", "7"}}}}));

    summary.setAverageRestingHeartRate(58);
    // This does not fit in 32 bits, so the id must stay 64 bits wide up to its text.
    summary.setSportSessionId(123456789012LL);
    ZVServerRequestSocialMediaPostContentForHeartRateSummary full(0, std::string("calm"), summary);
    Json parameters = bodyOf(full)["parameters"];
    EXPECT_EQ(parameters["averageRestingHeartRate"], "58");
    EXPECT_EQ(parameters["sportSessionId"], "123456789012");
    EXPECT_EQ(parameters["message"], "calm");
}

TEST(ZVServerRequestSocialMediaPostContentBase, communitiesAndTheirAnswers) {
    // The number picks the last part of the path. 3 is the first one without a community and gives
    // an empty name, not an error.
    EXPECT_EQ(ZVServerRequestSocialMediaPostContentBase::communityPathName(0), "facebook");
    EXPECT_EQ(ZVServerRequestSocialMediaPostContentBase::communityPathName(1), "twitter");
    EXPECT_EQ(ZVServerRequestSocialMediaPostContentBase::communityPathName(2), "gplus");
    EXPECT_EQ(ZVServerRequestSocialMediaPostContentBase::communityPathName(3), "");

    // An unknown community still makes a request, whose path ends after the slash. It has no
    // response type to build, so even a 200 with a dictionary gives none.
    ZVServerRequestSocialMediaPostContentBase other(7, std::nullopt, "k", {});
    EXPECT_EQ(other.requestURL(), "/socialMedia/v2/sportSession/");
    EXPECT_FALSE(other.successResponseForHTTPStatusCodeResponseDictionary(200, core::Dictionary()));
    // A known community gets its own response type even when the answer had no dictionary.
    ZVServerRequestSocialMediaPostContentBase gplus(2, std::nullopt, "k", {});
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVNGooglePlusPostContentSuccessResponse>(
        gplus.successResponseForHTTPStatusCodeResponseDictionary(200, std::nullopt)));
}

class PostContentTest : public EngineFixture {
protected:
    // Overriding replaces the fixture's own SetUp, so that has to be called here, and first. The
    // record calls are added before the login, so the fake knows them before a test sends its own
    // requests.
    void SetUp() override {
        EngineFixture::SetUp();
        fakews::addRecordCalls(fake);
        loggedIn();
    }
};

// Checks both ends of one call: the body the fake received, and the response the engine built from
// the fake's answer.
TEST_F(PostContentTest, aWorkoutSharedToTheMicroblog) {
    auto outcome = Outcome::make();
    engine->twitterPostContentForFitnessEventSuccessError(
        sitUpSession(), outcome->success<ZVNTwitterPostContentSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);

    fakews::ReceivedRequest sent = fake.requestsTo("/socialMedia/v2/sportSession/twitter").at(0);
    EXPECT_EQ(sent.json,
              (Json{{"postKey", "Fitness.sessionCompleted"},
                    {"parameters", {{"sportTypeId", 64}, {"repetitions", 35}, {"duration", 95000}}}}));
    auto response = std::dynamic_pointer_cast<ZVNTwitterPostContentSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response);
    // The message is compared as text, so the order of the keys counts: duration, repetitions,
    // sportTypeId, which is alphabetical and not the order in the expectation above.
    EXPECT_EQ(response->message(),
              R"(Fitness.sessionCompleted {"duration":95000,"repetitions":35,"sportTypeId":64})");
}

TEST_F(PostContentTest, theUserMessageTravelsInsideTheParametersToTheSocialNetwork) {
    auto outcome = Outcome::make();
    engine->facebookPostContentForFitnessEventUserMessageSuccessError(
        sitUpSession(), std::string("Easy!"), outcome->success<ZVNFacebookPostContentSuccessResponse>(),
        outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);

    Json sent = fake.requestsTo("/socialMedia/v2/sportSession/facebook").at(0).json;
    EXPECT_EQ(sent["parameters"]["message"], "Easy!");
    // Only the top level is looked at here; together with the line before, it shows that the
    // message sits inside the parameters and not in both places.
    EXPECT_FALSE(sent.contains("message"));
    auto response = std::dynamic_pointer_cast<ZVNFacebookPostContentSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->serverURLString(), "/me/feed");
    ASSERT_TRUE(response->parametersDictionary());
    EXPECT_EQ(response->parametersDictionary()->at("message"), core::Value("Easy!"));
    EXPECT_EQ(response->parametersDictionary()->at("name"), core::Value("Fitness.sessionCompleted"));
}

TEST_F(PostContentTest, theThirdCommunityAndTheHeartRateSummaryCalls) {
    auto outcome = Outcome::make();
    engine->googlePlusPostContentForFitnessEventSuccessError(
        sitUpSession(), outcome->success<ZVNGooglePlusPostContentSuccessResponse>(), outcome->error());
    ZVNHeartRateMeasurementSocialMedia summary;
    summary.setHeartRate(70);
    engine->facebookPostContentForHeartRateSummaryUserMessageSuccessError(
        summary, std::nullopt, outcome->success<ZVNFacebookPostContentSuccessResponse>(), outcome->error());
    engine->twitterPostContentForHeartRateSummarySuccessError(
        summary, outcome->success<ZVNTwitterPostContentSuccessResponse>(), outcome->error());
    // The three calls are started without waiting in between, and the checks by index below rely
    // on their answers arriving in the order of the calls.
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 3; }));
    ASSERT_EQ(outcome->successes.size(), 3u);
    auto gplus = std::dynamic_pointer_cast<ZVNGooglePlusPostContentSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(gplus);
    EXPECT_EQ(gplus->serverURLString(), "https://www.example.invalid/share");
    EXPECT_TRUE(gplus->message());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVNFacebookPostContentSuccessResponse>(outcome->successes[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVNTwitterPostContentSuccessResponse>(outcome->successes[2]));
    // Of the three calls only one goes to this path, so the first request there is the heart-rate
    // one.
    EXPECT_EQ(fake.requestsTo("/socialMedia/v2/sportSession/twitter").at(0).json["postKey"],
              "Health.heartRate.summary");
}

} // namespace
