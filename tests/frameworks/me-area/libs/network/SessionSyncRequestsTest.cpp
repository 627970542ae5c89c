// Session upload (by hand and recorded), the paged session sync request and its page answer,
// and a downloaded session read as a workout.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncSessions.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "core/Json.h"
#include "net/Error.h"

using namespace network_test;
using fakews::Json;

namespace {

// Runs uploads and syncs through the engine against a fake web service. A test registers the
// service's answer or a fault, calls upload(), which blocks until a callback has fired, and then
// reads the outcome for what the caller heard and the fake for what was sent. Tests of the request
// and the session record alone use no traffic and look at bodies and parsed objects directly.
class SessionSyncRequestsTest : public EngineFixture {
protected:
    // Uploads and waits for the one answer.
    std::shared_ptr<Outcome> upload(std::shared_ptr<ZVNetworkSession> session,
                                    std::optional<core::Date> date) {
        auto outcome = Outcome::make();
        engine->uploadSessionAndLastGamificationUpdatedAtSuccessError(
            std::move(session), date, outcome->success<ZVNUploadSessionSuccessResponse>(), outcome->error());
        // Success and error both count, so a failed upload ends the wait too. EXPECT is used
        // because an ASSERT returns without a value, which this method cannot do.
        EXPECT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        return outcome;
    }

    // The base for both kinds of upload: tests of a recorded session clear the manual flag and add
    // an end time. Each call makes a new object, so a test may change its own freely.
    static std::shared_ptr<ZVNetworkSession> manualSession() {
        auto s = std::make_shared<ZVNetworkSession>();
        s->setManuallyEntered(true);
        s->setSportType(64);
        s->setStartUnixTimestamp(1767225600000);
        s->setDuration(91000);
        s->setKCal(31);
        // In these fields -1 stands for "not given". A 0 would not do, since it can be a real
        // choice: weather 0 is sent as weatherId 1 below.
        for (auto none :
             {&ZVNetworkSession::setWeather, &ZVNetworkSession::setFeeling, &ZVNetworkSession::setSurface,
              &ZVNetworkSession::setAvgHeartRate, &ZVNetworkSession::setMaxHeartRate,
              &ZVNetworkSession::setAvgCadence, &ZVNetworkSession::setMaxCadence})
            (s.get()->*none)(-1);
        return s;
    }

    // Needs a request that has a body. The result is a reference, so the request must outlive its
    // use.
    static const core::Dictionary& bodyOf(const ZVServerRequestSyncSessions& r) {
        return *r.requestHttpBody();
    }
};

} // namespace

// Two uploads show how the body is put together. The base keys are sent even when their value is
// 0, as with pause and distance, while additionalInfoData, extendedData and gamification appear
// only when there is something to put in them.
TEST_F(SessionSyncRequestsTest, aSessionEnteredByHandIsSentWithOnlyWhatItHolds) {
    loggedIn();
    fake.addCall(
        "POST", "/runsessions/uploadManual", true,
        [](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
            // The id comes as text here and as a number in the test of the recorded upload; both
            // have to be read.
            return fakews::Answer::json(200, Json{{"runSessionId", "77"}, {"gamification", Json::object()}});
        });

    auto plain = manualSession();
    auto outcome = upload(plain, std::nullopt);
    ASSERT_EQ(outcome->successes.size(), 1u);
    auto answer = std::dynamic_pointer_cast<ZVNUploadSessionSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->globalSessionId(), 77);
    EXPECT_TRUE(answer->responseDictionary()->count("gamification"));
    // The whole body is compared, so a surplus key fails the test just as a missing one does.
    EXPECT_EQ(fake.requestsTo("/runsessions/uploadManual").back().json, (Json{{"oldSessionId", "0"},
                                                                              {"sportTypeId", "64"},
                                                                              {"startTime", "1767225600000"},
                                                                              {"duration", "91000"},
                                                                              {"pause", "0"},
                                                                              {"distance", "0"},
                                                                              {"calories", "31"}}));

    auto rich = manualSession();
    rich->setGlobalSessionId(1234567890123);
    // Weather and feeling are counted from 0 in the session but from 1 in the body: 0 is sent as
    // 1, and 2 as 3.
    rich->setWeather(0);
    rich->setFeeling(2);
    rich->setNote(std::string("Hi"));
    // Only the average heart rate and the maximum cadence are given. Their counterparts stay at
    // -1, and the expected body has no key for them.
    rich->setAvgHeartRate(120);
    rich->setMaxCadence(80);
    rich->setTemperature(21.5);
    rich->setExtendedData(core::Dictionary{{"fitness", core::Dictionary{{"maxRepetitions", "12"}}}});
    // The date counts seconds, the body milliseconds: 1767225600.0 becomes "1767225600000".
    upload(rich, core::Date(1767225600.0));
    // The types matter as much as the values, since JSON equality tells 120 from "120": the ids
    // and the temperature are numbers, while pulse, cadence and the base keys are text.
    EXPECT_EQ(fake.requestsTo("/runsessions/uploadManual").back().json,
              (Json{{"oldSessionId", "1234567890123"},
                    {"sportTypeId", "64"},
                    {"startTime", "1767225600000"},
                    {"duration", "91000"},
                    {"pause", "0"},
                    {"distance", "0"},
                    {"calories", "31"},
                    {"additionalInfoData",
                     {{"weatherId", 1},
                      {"feelingId", 3},
                      {"notes", "Hi"},
                      {"pulseAvg", "120"},
                      {"cadenceMax", "80"},
                      {"temperature", 21.5}}},
                    {"extendedData", {{"fitness", {{"maxRepetitions", "12"}}}}},
                    {"gamification", {{"lastUpdatedAt", "1767225600000"}}}}));
}

// A recorded session takes another road than one entered by hand: the upload logs in first, even
// though the user already is logged in, and the body carries end time, speed and traces.
TEST_F(SessionSyncRequestsTest, aRecordedSessionGoesUpWithItsTracesAfterALogin) {
    loggedIn();
    fake.addCall("POST", "/runsessions/v2/upload", true,
                 [](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                     return fakews::Answer::json(200, Json{{"runSessionId", 78}});
                 });
    auto s = manualSession();
    s->setManuallyEntered(false);
    // The start 1767225600000 plus the duration of 91000 ms.
    s->setEndUnixTimestamp(1767225691000);
    s->setMaxSpeed(2.5f);
    // Only the first location gets coordinates; the second is there so that the count and the
    // decoded trace have to show 2.
    std::vector<ZVNetworkLocation> locations(2);
    locations[0].setLatitude(48.2081743f);
    locations[0].setLongitude(16.3738189f);
    s->setLocationArray(locations);
    std::vector<ZVNetworkHeartRate> beats(3);
    for (size_t i = 0; i < beats.size(); ++i) {
        // Gives 100, 130 and 160 bpm at 10, 20 and 30 seconds.
        beats[i].setHeartRate(100 + 30 * static_cast<int>(i));
        beats[i].setSessionDuration(10000 * static_cast<int>(i + 1));
    }
    s->setHeartRateArray(beats);
    s->setHeartRateZoneBegin(90);
    s->setHeartRateZone12(110);
    s->setHeartRateZone23(130);
    s->setHeartRateZone34(150);
    s->setHeartRateZone45(170);
    s->setHeartRateZoneEnd(190);

    // A date is handed over here as well, yet the body must not contain "gamification": only the
    // upload by hand sends it.
    auto outcome = upload(s, core::Date(1767225600.0));
    ASSERT_EQ(outcome->successes.size(), 1u);
    EXPECT_EQ(
        std::dynamic_pointer_cast<ZVNUploadSessionSuccessResponse>(outcome->successes[0])->globalSessionId(),
        78);
    // The login also fetches the user's data, on its own and so in no fixed order with the
    // upload: look the calls up by name.
    auto requests = fake.requests();
    // Searches from the end, so the latest call of that name is found, or -1 if there is none. The
    // test i-- > 0 compares before it decrements, which keeps the unsigned index from being used
    // after it has passed 0.
    auto indexOf = [&](const std::string& call) {
        for (size_t i = requests.size(); i-- > 0;)
            if (requests[i].call == call) return static_cast<int>(i);
        return -1;
    };
    const int login = indexOf("/auth/login");
    const int uploaded = indexOf("/runsessions/v2/upload");
    ASSERT_GE(login, 0);
    // Also covers a missing upload: login is at least 0 by now, so -1 fails here and the cast to
    // size_t below gets a valid index.
    ASSERT_GT(uploaded, login);
    const Json& body = requests[static_cast<size_t>(uploaded)].json;
    EXPECT_FALSE(body.contains("oldSessionId"));
    EXPECT_FALSE(body.contains("gamification"));
    // No cadence samples were set, so the whole block is left out instead of being sent empty.
    EXPECT_FALSE(body.contains("cadenceData"));
    EXPECT_EQ(body["endTime"], "1767225691000");
    // Speeds are multiplied by 3.6 and written as text with four decimals: 2.5 becomes "9.0000".
    EXPECT_EQ(body["speedData"], (Json{{"avg", "0.0000"}, {"max", "9.0000"}}));
    EXPECT_EQ(body["gpsData"]["count"], "2");
    EXPECT_EQ(body["gpsData"]["version"], "1");
    // Not the digits set above: the coordinate is a float, and near 16 neighbouring floats lie
    // about 0.0000019 apart. The one closest to 16.3738189 prints as 16.3738194 with seven
    // decimals.
    EXPECT_EQ(body["gpsData"]["longitude"], "16.3738194");
    auto gps = ZVFTraceConverter::decodeGPSTraces(body["gpsData"]["trace"].get<std::string>());
    ASSERT_TRUE(gps);
    EXPECT_EQ(gps->size(), 2u);
    const Json& zones = body["heartRateData"]["zones"];
    // The same layout as the zone statistic: five zones, then one entry for what lies outside.
    ASSERT_EQ(zones.size(), 6u);
    EXPECT_EQ(zones[0]["name"], "zone1");
    EXPECT_EQ(zones[0]["min"], 90);
    // Limits are sent as whole beats that do not overlap, so zone 1 ends one below the start of
    // zone 2: 110 - 1 = 109. The last zone includes its upper bound and keeps 190.
    EXPECT_EQ(zones[0]["max"], 109);
    EXPECT_EQ(zones[4]["max"], 190);
    EXPECT_EQ(zones[5]["name"], "nozone");
    // The average is still -1 from manualSession(), so its key is missing, although the block
    // itself is sent.
    EXPECT_FALSE(body["heartRateData"].contains("avg"));
    EXPECT_EQ(body["heartRateData"]["count"], "3");
}

TEST_F(SessionSyncRequestsTest, theSyncRequestAsksForThePageAndTheTracesSet) {
    using R = ZVServerRequestSyncSessions;
    // The arguments are the time of the last sync, the option bits, the page and the page size.
    // With no option bit set, the body has just the other three as text.
    ZVServerRequestSyncSessions plain(1767225600000, 0, 2, 20);
    EXPECT_EQ(plain.requestURL(), "/runsessions/v2/sync");
    EXPECT_EQ(plain.requestHttpMethod(), "POST");
    EXPECT_EQ(bodyOf(plain),
              (core::Dictionary{{"lastUpdatedAt", "1767225600000"}, {"page", "2"}, {"perPage", "20"}}));

    struct Case {
        uint32_t bit;
        const char* key;
    };
    // One option at a time, so a bit that is tied to the wrong key shows up under that key's name.
    for (const Case& c :
         {Case{R::IncludeGpsTrace, "includeGpsTrace"},
          Case{R::IncludeHeartRateTrace, "includeHeartRateTrace"},
          Case{R::IncludeStepTrace, "includeStepTrace"}, Case{R::IncludeCadenceTrace, "includeCadenceTrace"},
          Case{R::IncludeSpeedTrace, "includeSpeedTrace"},
          Case{R::IncludeElevationTrace, "includeElevationTrace"}}) {
        SCOPED_TRACE(c.key);
        // The added bit 1 belongs to none of these options and must not add anything. If it did,
        // the body would have more than the four expected keys: time, page, page size and the one
        // option.
        ZVServerRequestSyncSessions request(0, c.bit | 1u, 1, 5);
        const core::Dictionary& body = bodyOf(request);
        EXPECT_EQ(body.size(), 4u);
        // An option is not a plain flag but a small dictionary, with "true" as text.
        EXPECT_EQ(body.at(c.key), core::Value(core::Dictionary{{"include", "true"}}));
    }
}

// No service takes part: the request itself turns a status and a parsed dictionary into its typed
// answer.
TEST_F(SessionSyncRequestsTest, aPageAnswerReadsItsSessionsAndSkipsWhatIsNoSession) {
    auto request = std::make_shared<ZVServerRequestSyncSessions>(0, 0, 1, 20);
    // Numbers arrive as text ("now") and as numbers ("page"), and ids in both forms. Of the four
    // entries, the text and the null are no sessions and are dropped without failing the page.
    auto parsed = core::Json::parse(
        R"({"now":"1767225600000","page":1,"perPage":20,"sessions":[{"id":5},"text",{"id":"6"},null]})");
    ASSERT_TRUE(parsed && parsed->asDictionary());
    auto response = request->successResponseForHTTPStatusCodeResponseDictionary(200, *parsed->asDictionary());
    auto page = std::dynamic_pointer_cast<ZVNSyncSessionSuccessResponse>(response);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->now(), 1767225600000);
    EXPECT_EQ(page->page(), 1);
    EXPECT_EQ(page->pageSize(), 20);
    ASSERT_EQ(page->sessions().size(), 2u);
    // The order of the service is kept: once "text" is dropped, the session with id "6" moves up
    // to index 1.
    EXPECT_EQ(page->sessions()[1]->globalSessionId(), 6u);
    // The answer keeps the very request it belongs to, not an equal copy.
    EXPECT_EQ(page->request(), request);
    EXPECT_FALSE(page->cancelSync());
}

TEST_F(SessionSyncRequestsTest, aDownloadedSessionReadsAsAWorkout) {
    struct Case {
        const char* name;
        const char* json;
        int workoutType;
        size_t sets;
        int repetitions;
        double duration, pause;
        int planLevel, planDay;
    };
    // In the first case "junk" still counts as a set, but with nothing in it: 3 sets, 10 + 0 + 14
    // = 24 repetitions and 40000 + 19000 ms = 59 s. The pause is what the session's time leaves
    // over: 1091000 - 1000000 = 91 s, minus 59 s, is 32 s. Without usable sets, as in the second
    // case, the whole 60 s are pause.
    const Case cases[] = {
        {"sets and plan",
         R"({"sportTypeId":64,"startTime":1000000,"endTime":1091000,"extData":{"fitness":{"sets":[
             {"repetitions":"10","repetitionsGoal":"12","duration":"40000"},"junk",
             {"repetitions":14,"repetitionsGoal":12,"duration":19000}]},
             "trainingPlanLevel":2,"trainingPlanLevelDay":"5","trainingPlanKey":"situps_50"}})",
         3, 3, 24, 59.0, 32.0, 2, 5},
        {"no fitness object",
         R"({"sportTypeId":5,"startTime":1000000,"endTime":1060000,"extData":{"fitness":7}})", 0, 0, 0, 0.0,
         60.0, 0, 0},
        {"no extended data", R"({"sportTypeId":63,"startTime":0,"endTime":0})", 2, 0, 0, 0.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = core::Json::parse(c.json);
        ASSERT_TRUE(value);
        auto session = ZVNetworkSession::networkSessionFromResponseDictionary(*value);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->workoutType(), c.workoutType);
        EXPECT_EQ(session->numberOfSets(), c.sets);
        EXPECT_EQ(session->totalRepetitions(), c.repetitions);
        EXPECT_DOUBLE_EQ(session->totalDuration(), c.duration);
        EXPECT_DOUBLE_EQ(session->totalPause(), c.pause);
        EXPECT_EQ(session->trainingPlanLevel(), c.planLevel);
        EXPECT_EQ(session->trainingPlanDay(), c.planDay);
        // The timestamp is in milliseconds, the date in seconds.
        EXPECT_DOUBLE_EQ(session->startDate().timeIntervalSince1970(),
                         session->startUnixTimestamp() / 1000.0);
    }
    // Single sets of the first case. The goal is read from text, and a set's duration stays in
    // milliseconds, unlike totalDuration() in seconds. The "junk" entry keeps its index, so index
    // 2 is the set after it, and its own repetitions read as 0.
    auto session = ZVNetworkSession::networkSessionFromResponseDictionary(*core::Json::parse(cases[0].json));
    EXPECT_EQ(session->repetitionsGoalOfSetAtIndex(0), 12);
    EXPECT_EQ(session->durationOfSetAtIndex(2), 19000);
    EXPECT_EQ(session->repetitionsOfSetAtIndex(1), 0);
    EXPECT_EQ(session->trainingPlan(), std::optional<std::string>("situps_50"));
}

TEST_F(SessionSyncRequestsTest, aPageIsFullByWhatTheServiceSentNotByWhatReadAsSessions) {
    loggedIn();
    // Entry 3 is no session, so the first page of 20 entries yields only 19. Judged by those 19,
    // the page would look like the last one and the sync would end before it fetched the remaining
    // 5.
    std::vector<Json> served;
    for (int i = 0; i < 25; ++i)
        served.push_back(i == 3 ? Json("not a session") : Json{{"id", 100 + i}});
    fake.setSyncSessions(kUserId, served);
    fake.setSyncNow(1767225600000);
    std::vector<size_t> pages;
    int finished = 0;
    auto errors = Outcome::make();
    engine->syncSessionsWithLastSyncTimestampOptionsResultsPerPageSyncPageSuccessSyncFinishedError(
        0, 0, 20,
        [&](std::shared_ptr<ZVNSyncSessionSuccessResponse> page) {
            pages.push_back(page->sessions().size());
            EXPECT_EQ(page->now(), 1767225600000);
        },
        [&] { ++finished; }, errors->error());
    // An error ends the wait as well, so a failed sync is reported by the checks below and not by
    // a timeout.
    ASSERT_TRUE(waitFor([&] { return finished + errors->count() > 0; }));
    EXPECT_EQ(pages, (std::vector<size_t>{19, 5}));
    // The end is reported once for the whole sync, not once for each page.
    EXPECT_EQ(finished, 1);
}

// The service stores each upload it receives: once the request may have reached it (the
// connection broke after it went out) it is not sent again, and the owner hears of a failure
// without an answer. A login before it, or a call safe to repeat, keeps its tries.
TEST_F(SessionSyncRequestsTest, anUploadThatMayHaveArrivedIsNotSentAgain) {
    loggedIn();
    fake.addCall("POST", "/runsessions/v2/upload", true,
                 [](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                     return fakews::Answer::json(200, Json{{"runSessionId", 78}});
                 });
    auto recorded = manualSession();
    recorded->setManuallyEntered(false);
    recorded->setEndUnixTimestamp(1767225691000);
    struct Case {
        const char* name;
        std::shared_ptr<ZVNetworkSession> session;
        const char* call;
        std::vector<std::string> calls; // what reached the service, in order
    };
    for (const Case& c :
         {Case{
              "entered by hand", manualSession(), "/runsessions/uploadManual", {"/runsessions/uploadManual"}},
          Case{"recorded, after a login whose first try broke",
               recorded,
               "/runsessions/v2/upload",
               {"/auth/login", "/auth/login", "/runsessions/v2/upload"}}}) {
        SCOPED_TRACE(c.name);
        fake.clearFaults();
        // Only the recorded session logs in and meets this break; its second login then succeeds.
        // For the upload by hand the fault stays unused, which is why each pass begins by clearing
        // the faults.
        fake.addFault(fakews::Fault::cut("/auth/login"));
        // More breaks than the one expected try needs: a repeated upload would break again instead
        // of succeeding, and would show up in the list of calls.
        fake.addFault(fakews::Fault::cut(c.call), 3);
        const size_t before = fake.requestCount();
        auto outcome = upload(c.session, std::nullopt);
        ASSERT_EQ(outcome->errors.size(), 1u);
        // Status 0 means that no HTTP answer came. The cause is found in the error object instead.
        EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 0);
        ASSERT_TRUE(outcome->errors[0]->error());
        EXPECT_EQ(outcome->errors[0]->error()->code, net::kErrorNetworkConnectionLost);
        std::vector<std::string> calls;
        // Takes only the calls of this pass, since the fake's record goes on growing over the
        // cases.
        for (size_t i = before; i < fake.requestCount(); ++i)
            calls.push_back(fake.requests()[i].call);
        EXPECT_EQ(calls, c.calls);
    }
}

// A server error is the service's answer, whether or not it stored the session before it
// failed: the upload is not sent again by the client (its owner decides what follows).
TEST_F(SessionSyncRequestsTest, anUploadAnsweredWithAServerErrorIsSentOnce) {
    loggedIn();
    struct Case {
        int status;
        bool stored; // the service stored the session before it failed
    };
    for (const Case& c : {Case{500, true}, Case{503, true}, Case{502, false}, Case{504, false}}) {
        SCOPED_TRACE(c.status);
        fake.clearFaults();
        // Empties the stored sessions so that the count at the end of the pass starts from 0.
        fake.setSyncSessions(kUserId, {});
        // The first kind of fault lets the service store the session and then answer with the
        // error; the second answers with the error alone. The client sees the same in both cases.
        // As above, more faults are queued than a single try uses.
        fake.addFault(c.stored ? fakews::Fault::withStatusAfterActing(c.status, "/runsessions/uploadManual")
                               : fakews::Fault::withStatus(c.status, "/runsessions/uploadManual"),
                      3);
        const size_t before = fake.requestsTo("/runsessions/uploadManual").size();
        auto outcome = upload(manualSession(), std::nullopt);
        ASSERT_EQ(outcome->errors.size(), 1u);
        EXPECT_TRUE(outcome->successes.empty());
        EXPECT_EQ(outcome->errors[0]->httpStatusCode(), c.status);
        // Earlier passes have sent to the same path, so only the difference tells how often this
        // upload went out.
        EXPECT_EQ(fake.requestsTo("/runsessions/uploadManual").size() - before, 1u);
        // Confirms that the fault did what the case names: one stored session if the service acted
        // before it failed, none otherwise.
        EXPECT_EQ(fake.syncSessions(kUserId).size(), c.stored ? 1u : 0u);
    }
}

// The answer's "runSessionId" ties the workout to the service's session: only a whole number
// above 0 (a JSON number or a text of digits) is an id; anything else reads as none, never as
// some other session's id.
TEST_F(SessionSyncRequestsTest, anUploadAnswerNamesItsSessionOnlyWithAPositiveWholeNumber) {
    loggedIn();
    // Marks the case without the key. A null cannot serve for that, because a null that is really
    // sent is a case of its own.
    const Json absent = Json::object();
    struct Case {
        const char* name;
        Json runSessionId; // an empty object: no such key
        int64_t id;
    };
    // The value must be whole, not merely begin like a number: 78.0 reads as 78, but 12.5 does not
    // become 12, nor does "12abc". A flag does not count as 1, and an id inside an object or a
    // list is not picked out.
    for (const Case& c :
         {Case{"number", 77, 77}, Case{"text of digits", "9000000001", 9000000001LL},
          Case{"whole number written with a fraction", 78.0, 78}, Case{"missing", absent, 0},
          Case{"null", nullptr, 0}, Case{"zero", 0, 0}, Case{"zero as text", "0", 0}, Case{"negative", -5, 0},
          Case{"negative text", "-5", 0}, Case{"fraction", 12.5, 0}, Case{"flag", true, 0},
          Case{"text led by digits", "12abc", 0}, Case{"empty text", "", 0},
          Case{"object", Json{{"id", 79}}, 0}, Case{"list", Json::array({80}), 0}}) {
        SCOPED_TRACE(c.name);
        fake.addCall("POST", "/runsessions/uploadManual", true,
                     [id = c.runSessionId, absent](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                         // The handler holds copies of the id and the marker, because the fake
                         // keeps it after this pass of the loop has ended.
                         Json answer{{"gamification", Json::object()}};
                         if (id != absent) answer["runSessionId"] = id;
                         return fakews::Answer::json(200, answer);
                     });
        auto outcome = upload(manualSession(), std::nullopt);
        // An answer without a usable id is still a success: the service has accepted the upload,
        // and only the id reads as 0.
        ASSERT_EQ(outcome->successes.size(), 1u);
        auto answer = std::dynamic_pointer_cast<ZVNUploadSessionSuccessResponse>(outcome->successes[0]);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->globalSessionId(), c.id);
        // The rest of the answer is handed on as it came.
        EXPECT_TRUE(answer->responseDictionary()->count("gamification"));
    }
}
