// Application settings, users/me and apps/me with their notices and promotion, and the
// fitness-diary partner link.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"

#include "core/Json.h"
#include "core/UserDefaults.h"

using namespace network_test;
using Json = fakews::Json;

namespace {

// Pins two different fallbacks. A missing key leaves each setting's default, which is true for the
// rate dialog and false for the cross-promo screen. A key that is present but null reads as false,
// even for the rate dialog. A reader that treated null like a missing key would fail the last
// case.
TEST(ZVNSettingsSuccessResponse, defaultsWhereTheAnswerSaysNothing) {
    struct Case {
        const char* json;
        bool rate;
        bool crossPromo;
    };
    // Flags need not arrive as JSON booleans: the text "true" and the number 1 both count as true.
    // The JSON text is streamed into each expectation, so a failure names its case.
    for (Case c : {Case{"{}", true, false}, Case{R"({"showRateDialog": false})", false, false},
                   Case{R"({"enableCrossPromoScreen": "true", "showRateDialog": 1})", true, true},
                   Case{R"({"showRateDialog": null})", false, false}}) {
        ZVNSettingsSuccessResponse response(200, answer(c.json));
        EXPECT_EQ(response.settings().showRateDialog(), c.rate) << c.json;
        EXPECT_EQ(response.settings().enableCrossPromoScreen(), c.crossPromo) << c.json;
    }
    // With no body there is nothing to read, so the default of true has to come from the settings
    // themselves and not from parsing.
    ZVNSettingsSuccessResponse noBody(204, std::nullopt);
    EXPECT_TRUE(noBody.settings().showRateDialog());
}

// The HTTP status is 200 in every case here, so the result depends on the statusCode in the body
// alone. A missing code counts as 0 and therefore as connected.
TEST(ZVNMyFitnessPalConnectResponse, connectedExactlyForStatusCodeZero) {
    EXPECT_TRUE(ZVNMyFitnessPalConnectResponse(200, answer(R"({"statusCode": 0})")).connectSuccess());
    EXPECT_TRUE(ZVNMyFitnessPalConnectResponse(200, answer("{}")).connectSuccess());
    EXPECT_FALSE(ZVNMyFitnessPalConnectResponse(200, answer(R"({"statusCode": 3})")).connectSuccess());
    // A quoted number must be read as a number. If "3" fell back to 0 because it is text, a
    // refused connection would be reported as connected.
    EXPECT_FALSE(ZVNMyFitnessPalConnectResponse(200, answer(R"({"statusCode": "3"})")).connectSuccess());
}

TEST(ZVNetworkNotification, typesAndFields) {
    struct Case {
        const char* json;
        int32_t type;
    };
    // An unknown type gives -1, but a missing one gives 0, the same as text/plain. The case with
    // "{}" keeps those two apart.
    for (Case c :
         {Case{R"({"notificationType": "text/plain"})", 0}, Case{R"({"notificationType": "text/html"})", 1},
          Case{R"({"notificationType": "image/png"})", -1}, Case{"{}", 0}}) {
        // The dictionary is a named local because the constructor takes its address; it also
        // outlives the notification built from it.
        core::Dictionary d = answer(c.json);
        EXPECT_EQ(ZVNetworkNotification(&d).notificationType(), c.type) << c.json;
    }
    // Mapping no string at all gives -1, while a notification without the key reports 0. The
    // constructor's result for a missing type therefore differs from what this function answers
    // for a missing string.
    EXPECT_EQ(ZVNetworkNotification::notificationTypeForString(std::nullopt), -1);
    // A null dictionary is accepted and behaves like an empty one as far as the type goes.
    EXPECT_EQ(ZVNetworkNotification(nullptr).notificationType(), 0);

    // The date travels as text in milliseconds: "1355000000500" divided by 1000 is 1355000000.5
    // seconds. The half second shows that the fraction is kept, and .5 is exact in binary, so
    // comparing for equality is sound.
    core::Dictionary d = answer(R"({"notificationText": "Hi", "notificationTitle": "News",
        "notificationImageUrl": "https://img/n", "notificationUrl": "https://n/1", "actionLink": "https://a",
        "actionLinkName": "Go", "date": "1355000000500"})");
    ZVNetworkNotification notice(&d);
    EXPECT_EQ(notice.notificationText(), "Hi");
    EXPECT_EQ(notice.notificationTitle(), "News");
    EXPECT_EQ(notice.notificationImageUrl(), "https://img/n");
    EXPECT_EQ(notice.notificationUrl(), "https://n/1");
    EXPECT_EQ(notice.actionLink(), "https://a");
    EXPECT_EQ(notice.actionLinkName(), "Go");
    EXPECT_EQ(notice.date(), core::Date(1355000000.5));
}

TEST(ZVNUsersMeSuccessResponse, readsEveryPart) {
    // The answer mixes plain and quoted values for flags, numbers and dates on purpose, because
    // the parts must read both forms. The two long identifiers, 9000000000 and 8000000000, do not
    // fit in 32 bits, so a narrower integer anywhere on the way would change them.
    ZVNUsersMeSuccessResponse response(200, answer(R"({
        "updateRoutes": true,
        "userInfo": {"dataChanged": "true", "userData": {"firstName": "Ann", "gender": "M"}},
        "trainingPlans": [{"id": 5, "referenceId": "9000000000", "statusId": 2}, null],
        "competitions": [{"id": "8000000000", "statusId": 1}],
        "notifications": [],
        "promotion": {"campaignId": "12", "features": {"pro": true}, "validTo": 1355000000000, "statusCode": 4,
                      "welcomeMessage": "Welcome", "customizationToken": "tok",
                      "branding": {"validTo": "1356000000000",
                                   "brandableElements": [{"key": "logo", "imageURL": "https://i", "text": "T",
                                                          "actionURL": "https://a", "version": "3"}]}}})"));
    EXPECT_TRUE(response.updateRoutes());
    ASSERT_TRUE(response.userInfo());
    // The text "true" has already become a boolean in the dictionary, so callers can compare it
    // without parsing. The same dictionary holds the user as an object, which is why the next
    // entry is fetched by type.
    EXPECT_EQ(response.userInfo()->at(ZVNUsersMeDataChangedKey), core::Value(true));
    auto user = response.userInfo()->at(ZVNUsersMeUserDataKey).object<ZVNetworkUser>();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->firstname(), "Ann");
    EXPECT_TRUE(user->genderIsMale());

    ASSERT_TRUE(response.trainingPlans());
    // The null after the first plan is dropped and does not become an empty plan, so two entries
    // in the answer give a list of one.
    ASSERT_EQ(response.trainingPlans()->size(), 1u);
    EXPECT_EQ(response.trainingPlans()->at(0).trainingsPlanId(), 5);
    EXPECT_EQ(response.trainingPlans()->at(0).referenceId(), 9000000000LL);
    EXPECT_EQ(response.trainingPlans()->at(0).statusId(), 2);
    ASSERT_TRUE(response.competitions());
    EXPECT_EQ(response.competitions()->at(0).competitionId(), 8000000000LL);
    EXPECT_EQ(response.competitions()->at(0).statusId(), 1);
    // An empty array is still a list: it is present with no entries. The second answer below,
    // which lacks the key, has no list at all.
    ASSERT_TRUE(response.notifications());
    EXPECT_TRUE(response.notifications()->empty());

    ASSERT_TRUE(response.promotion());
    const ZVNetworkPromotion& p = *response.promotion();
    EXPECT_EQ(p.campaignId(), 12);
    ASSERT_TRUE(p.features());
    EXPECT_EQ(p.features()->at("pro"), core::Value(true));
    // Here the milliseconds come as a number, while the branding's validTo further down comes as
    // text. Both are divided by 1000, so 1355000000000 becomes 1355000000 seconds.
    EXPECT_EQ(p.validTo(), core::Date(1355000000.0));
    EXPECT_EQ(p.statusCode(), 4);
    EXPECT_EQ(p.welcomeMessage(), "Welcome");
    EXPECT_EQ(p.customizationToken(), "tok");
    ASSERT_TRUE(p.branding());
    EXPECT_EQ(p.branding()->validTo(), core::Date(1356000000.0));
    ASSERT_TRUE(p.branding()->brandableElements());
    const ZVNPromocodeBrandableElement& e = p.branding()->brandableElements()->at(0);
    EXPECT_EQ(e.key(), "logo");
    EXPECT_EQ(e.imageURL(), "https://i");
    EXPECT_EQ(e.text(), "T");
    EXPECT_EQ(e.actionURL(), "https://a");
    EXPECT_EQ(e.version(), 3);

    // Covers the parts that are empty, null, of the wrong type or missing. An empty userInfo
    // object stays present and empty, whereas a null promotion, a text where a list belongs and
    // keys that are not there all give no value.
    ZVNUsersMeSuccessResponse empty(200,
                                    answer(R"({"userInfo": {}, "promotion": null, "competitions": "x"})"));
    EXPECT_FALSE(empty.updateRoutes());
    ASSERT_TRUE(empty.userInfo());
    EXPECT_TRUE(empty.userInfo()->empty());
    EXPECT_FALSE(empty.promotion());
    EXPECT_FALSE(empty.competitions());
    EXPECT_FALSE(empty.trainingPlans());
    EXPECT_FALSE(empty.notifications());
}

// Adds the record calls to the fake service and starts each test without a stored customization
// token. Tests shape the answers through records->update() and read the service's side through
// records->snapshot().
class UsersMeAndSettingsTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, since the record calls are added to the fake service that it
        // looks after.
        EngineFixture::SetUp();
        records = fakews::addRecordCalls(fake);
        // The defaults are one shared store, so a token kept by an earlier test would otherwise
        // still be there and be taken for this test's own.
        core::UserDefaults::standard().removeObjectForKey("X-Customization-Token");
    }
    std::optional<std::string> storedToken() const {
        return core::UserDefaults::standard().stringForKey("X-Customization-Token");
    }
    std::shared_ptr<fakews::RecordCalls> records;
};

TEST_F(UsersMeAndSettingsTest, theSettingsComeFromTheService) {
    // Only one setting is given. The rate dialog is expected to be true all the same, which takes
    // the default through the whole request path and not just through the parser.
    records->update([](fakews::RecordCallsState& s) { s.settings = Json{{"enableCrossPromoScreen", true}}; });
    auto outcome = Outcome::make();
    engine->requestServerSettingsError(outcome->success<ZVNSettingsSuccessResponse>(), outcome->error());
    // The answer arrives later through the callbacks, so nothing may be read from the outcome
    // before this wait has ended.
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);
    auto response = std::dynamic_pointer_cast<ZVNSettingsSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->settings().showRateDialog());
    EXPECT_TRUE(response->settings().enableCrossPromoScreen());
    fakews::ReceivedRequest sent = fake.requestsTo("/settings/apps").at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_TRUE(sent.body.empty());
    // Nobody is logged in here and the request carries no device token. The users/me test below
    // logs in first and expects the header on both of its requests.
    EXPECT_FALSE(sent.header("X-Device-Token"));
}

// One engine call covers two requests: without a date it is a GET with no body, with a date a POST
// that carries the date.
TEST_F(UsersMeAndSettingsTest, usersMeIsAGetWithoutDateAndAPostWithOne) {
    loggedIn();
    records->update([](fakews::RecordCallsState& s) {
        s.notifications = {Json{{"notificationType", "text/html"}, {"notificationUrl", "https://n/1"}},
                           Json{{"notificationType", "text/plain"}, {"notificationUrl", "https://n/2"}}};
        s.updateRoutes = true;
    });
    auto outcome = Outcome::make();
    engine->requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
        std::nullopt, outcome->success<ZVNUsersMeSuccessResponse>(), outcome->error());
    engine->requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
        core::Date(1355000000.25), outcome->success<ZVNUsersMeSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 2; }));
    ASSERT_EQ(outcome->successes.size(), 2u);

    std::vector<fakews::ReceivedRequest> sent = fake.requestsTo("/users/me");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(sent[1].method, "POST");
    // The date goes out as text in whole milliseconds: 1355000000.25 seconds times 1000 is
    // "1355000000250". A conversion that cut to seconds first would lose the 250.
    EXPECT_EQ(sent[1].json, (Json{{"routesUpdatedAt", "1355000000250"}}));
    for (const auto& request : sent)
        EXPECT_TRUE(request.header("X-Device-Token"));

    // Both requests were answered from the same recorded state, so either response would do for
    // these checks. The first notice is the HTML one and the last has the second address, which
    // shows that the list keeps the service's order.
    auto response = std::dynamic_pointer_cast<ZVNUsersMeSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response && response->notifications());
    ASSERT_EQ(response->notifications()->size(), 2u);
    EXPECT_EQ(response->notifications()->back().notificationUrl(), "https://n/2");
    EXPECT_EQ(response->notifications()->front().notificationType(), 1);
    EXPECT_TRUE(response->updateRoutes());
}

TEST_F(UsersMeAndSettingsTest, aPromotionTokenIsKeptAndSentWithLaterRequests) {
    loggedIn();
    core::UserDefaults::standard().setObjectForKey(core::Value("old"), "X-Customization-Token");
    // Asks both apps/me and users/me, because either answer can bring a promotion. Each call makes
    // a fresh outcome, so the count of 2 belongs to this round alone.
    auto ask = [&] {
        auto outcome = Outcome::make();
        engine->requestAppsMeWithSuccessError(outcome->success<ZVNAppsMeSuccessResponse>(), outcome->error());
        engine->requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
            std::nullopt, outcome->success<ZVNUsersMeSuccessResponse>(), outcome->error());
        EXPECT_TRUE(waitFor([&] { return outcome->count() == 2; }));
        EXPECT_EQ(outcome->successes.size(), 2u);
    };

    // An empty token, a token with a line break, no promotion: the stored one stays.
    for (Json promotion : {Json{{"customizationToken", ""}}, Json{{"customizationToken", "a\r\nX-Evil: 1"}},
                           Json(nullptr), Json{{"campaignId", 3}}}) {
        // The token is later sent as a header value, so a line break inside it would end that
        // header and start another one. Such a token must not replace the stored one, just as an
        // empty token must not wipe it.
        records->update([&](fakews::RecordCallsState& s) { s.promotion = promotion; });
        ask();
        EXPECT_EQ(storedToken(), "old") << promotion.dump();
    }

    records->update([](fakews::RecordCallsState& s) {
        s.promotion = Json{{"customizationToken", "new-token"}};
    });
    // The first round brings the new token and stores it; only the second round can show that
    // requests made afterwards send it.
    ask();
    EXPECT_EQ(storedToken(), "new-token");
    ask();
    // The request is copied into a named local because header() gives a pointer, which has to stay
    // valid until the value is compared.
    const fakews::ReceivedRequest last = fake.requests().back();
    const std::string* sent = last.header("X-Customization-Token");
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, "new-token");
}

// There is no login before the call, yet the answer carries both notices and a promotion.
TEST_F(UsersMeAndSettingsTest, appsMeNeedsNoLogin) {
    records->update([](fakews::RecordCallsState& s) {
        s.notifications = {Json{{"notificationType", "text/plain"}, {"notificationText", "Hello"}}};
        s.promotion = Json{{"welcomeMessage", "Hi"}};
    });
    auto outcome = Outcome::make();
    engine->requestAppsMeWithSuccessError(outcome->success<ZVNAppsMeSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    // at(0) throws when no success was recorded, so an error answer fails the test here and does
    // not read past the end.
    auto response = std::dynamic_pointer_cast<ZVNAppsMeSuccessResponse>(outcome->successes.at(0));
    ASSERT_TRUE(response && response->notifications() && response->promotion());
    EXPECT_EQ(response->notifications()->at(0).notificationText(), "Hello");
    EXPECT_EQ(response->promotion()->welcomeMessage(), "Hi");
    EXPECT_EQ(fake.requestsTo("/apps/me").at(0).method, "GET");
}

TEST_F(UsersMeAndSettingsTest, thePartnerLink) {
    loggedIn();
    auto outcome = Outcome::make();
    // A wrong code is still a success at the HTTP level: the success callback runs, and the
    // refusal shows only in connectSuccess(). Callers therefore have to look at both.
    engine->myFitnessPalConnectWithAuthorizationCodeSuccessError(
        "wrong", outcome->success<ZVNMyFitnessPalConnectResponse>(), outcome->error());
    engine->myFitnessPalConnectWithAuthorizationCodeSuccessError(
        "partner-code", outcome->success<ZVNMyFitnessPalConnectResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 2; }));
    ASSERT_EQ(outcome->successes.size(), 2u);
    EXPECT_FALSE(
        std::dynamic_pointer_cast<ZVNMyFitnessPalConnectResponse>(outcome->successes[0])->connectSuccess());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVNMyFitnessPalConnectResponse>(outcome->successes[1])->connectSuccess());
    EXPECT_EQ(fake.requestsTo("/ext/mfp/connect").at(1).json, (Json{{"authorizationCode", "partner-code"}}));
    // One entry after two attempts: the wrong code linked nobody, and the right one linked the
    // logged-in user.
    EXPECT_EQ(records->snapshot().connectedUsers, (std::vector<uint64_t>{kUserId}));

    // Disconnected: 200 gives an answer, 204 gives none.
    auto disconnect = Outcome::make();
    engine->myFitnessPalDisconnectSuccessError(disconnect->anySuccess(), disconnect->error());
    ASSERT_TRUE(waitFor([&] { return disconnect->count() == 1; }));
    ASSERT_EQ(disconnect->successes.size(), 1u);
    EXPECT_TRUE(disconnect->successes[0]);
    EXPECT_TRUE(records->snapshot().connectedUsers.empty());
    EXPECT_TRUE(fake.requestsTo("/ext/mfp/disconnect").at(0).body.empty());

    // The fault turns the next answer for this path into a 204. The same outcome is used again, so
    // the count goes from 1 to 2 and the new entry is at index 1.
    fake.addFault(fakews::Fault::withStatus(204, "/ext/mfp/disconnect"));
    engine->myFitnessPalDisconnectSuccessError(disconnect->anySuccess(), disconnect->error());
    ASSERT_TRUE(waitFor([&] { return disconnect->count() == 2; }));
    ASSERT_EQ(disconnect->successes.size(), 2u);
    // The success callback runs even without a body and is handed a null response. Code that uses
    // the answer of a disconnect has to allow for that.
    EXPECT_FALSE(disconnect->successes[1]);
}

} // namespace
