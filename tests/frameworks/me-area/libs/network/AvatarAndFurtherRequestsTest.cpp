// The avatar upload (multipart, login first, size limit), the profile update, session
// details with traces, and heart-rate measurements.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRateMeasurement.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadUserAvatarImage.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"
#include "frameworks/me-area/libs/network/trace/DataBase64.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "core/Json.h"

using namespace network_test;
using Json = fakews::Json;

namespace {

// A picture of `size` bytes that holds every byte value, CR LF and the boundary's letters.
std::string picture(size_t size) {
    // The result has exactly `size` bytes whatever the branches below do, because callers add a
    // fixed overhead of 98 to it when they check body sizes.
    std::string bytes(size, '\0');
    // Since 7 is odd, i * 7 + 13 passes through all 256 byte values before it repeats. The first
    // eight bytes are overwritten below, so a picture needs 264 bytes to be sure of holding every
    // value; picture(300) does, picture(100) does not.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 13);
    // Eight bytes replace eight, so the length stays the same. On a string shorter than that, the
    // replacement would make it grow, hence the size check.
    if (size > 8) bytes.replace(0, 8, "\xff\xd8\r\n--Aa");
    return bytes;
}

// Adds the record calls to the fake service and starts each test with the account logged in, so
// that a login seen in the fake's request list was sent by the engine itself.
class FurtherRequestsTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first: it adds the account, starts the fake and creates the
        // engine, and both steps after it use these.
        EngineFixture::SetUp();
        records = fakews::addRecordCalls(fake);
        loggedIn();
    }
    // Tests seed sessions and the service's clock through update(), and read what the service
    // stored through snapshot().
    std::shared_ptr<fakews::RecordCalls> records;
};

// Checks the request object alone, without engine or service. The upload test further down
// compares the wire against the same multipartBodyForImage, so this is the place where the format
// itself is pinned to literal bytes.
TEST(ZVServerRequestUploadUserAvatarImage, theMultipartBodyIsByteExact) {
    const std::string image = picture(300);
    const std::string body = ZVServerRequestUploadUserAvatarImage::multipartBodyForImage(image);
    const std::string opening = "--AaB03x\r\n"
                                "Content-Disposition: form-data; name=\"avatar\" \r\n"
                                "Content-Type: image/jpeg\r\n"
                                "\r\n";
    // The lines take 10, 48, 26 and 2 bytes, which makes 86. The space before the first header's
    // line end is one of them, so dropping it fails here.
    ASSERT_EQ(opening.size(), 86u);
    // The overhead of 98 is the 86 opening bytes plus 12 for the closing line: CR LF, two dashes,
    // the six boundary letters and two more dashes. For this picture the body has 398 bytes.
    EXPECT_EQ(body.size(), image.size() + 98);
    EXPECT_EQ(body, opening + image + "\r\n--AaB03x--");

    ZVServerRequestUploadUserAvatarImage request(image, 4242);
    EXPECT_EQ(request.requestURL(), "/users/4242/avatar");
    EXPECT_EQ(request.requestHttpMethod(), "POST");
    // The general body stays unset for this request; the multipart bytes come from
    // multipartBodyForImage instead.
    EXPECT_FALSE(request.requestHttpBody());
    EXPECT_TRUE(request.alwaysPerformLoginFirst());
    // An HTTP refusal is told by its status alone, with no inner error. The 403 test below sees
    // the same shape come through the engine.
    auto error = request.errorResponseForHTTPStatusCode(413);
    EXPECT_EQ(error->httpStatusCode(), 413);
    EXPECT_FALSE(error->error());
}

TEST_F(FurtherRequestsTest, theAvatarUploadLogsInFirstAndSendsThePictureAsItIs) {
    // One byte below the 2'000'000 that the next test sees refused. The limit counts the picture
    // and not the body, which at 2'000'097 bytes is already above it.
    const std::string image = picture(1'999'999);
    auto outcome = Outcome::make();
    engine->uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
        image, kUserId, outcome->success<ZVNUploadUserAvatarImageSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    // On failure the message shows the first error's description, if one arrived, since the count
    // alone would not tell why the upload failed.
    ASSERT_EQ(outcome->successes.size(), 1u)
        << (outcome->errors.empty() ? "" : outcome->errors[0]->description());

    // The login comes first, although the user is logged in already.
    std::vector<fakews::ReceivedRequest> sent = fake.requests();
    // Guards the two indexed reads that follow. Further requests after the upload would not fail
    // the test.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].call, "/auth/login");
    EXPECT_EQ(sent[1].call, "/users/4242/avatar");
    const fakews::ReceivedRequest& upload = sent[1];
    // The boundary named here has to be the one written into the body, or the service could not
    // find the part.
    EXPECT_EQ(*upload.header("Content-Type"), "multipart/form-data; boundary=AaB03x");
    EXPECT_FALSE(upload.header("Content-Encoding"));
    // The transport asks for compressed answers on its own; the road's "deflate" is not added.
    const std::string* accept = upload.header("Accept-Encoding");
    EXPECT_TRUE(!accept || *accept != "deflate");
    // Counting the bytes on the wire, together with the missing Content-Encoding above, shows that
    // the body travels uncompressed.
    EXPECT_EQ(upload.bodyBytesOnWire, image.size() + 98);
    EXPECT_EQ(upload.body, ZVServerRequestUploadUserAvatarImage::multipartBodyForImage(image));
    // The service stored the picture without its multipart wrapping, so its CR LF and dashes were
    // not taken for a boundary.
    EXPECT_EQ(records->snapshot().avatars.at(kUserId), image);

    auto response = std::dynamic_pointer_cast<ZVNUploadUserAvatarImageSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response && response->avatarUrl());
    // Searching backwards from position 0 can only match at the start, so this is a prefix check;
    // the rest of the URL is left open.
    EXPECT_EQ(response->avatarUrl()->rfind("https://images.example.invalid/avatars/4242/", 0), 0u);
}

// The size check belongs to the engine: the caller gets an error through the usual callback, on
// the main thread, and the service never hears of the upload.
TEST_F(FurtherRequestsTest, tooLargeAvatarsAreRefusedWithoutARequest) {
    auto outcome = Outcome::make();
    engine->uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
        std::string(2'000'000, 'x'), kUserId, outcome->success<ZVNUploadUserAvatarImageSuccessResponse>(),
        outcome->error());
    EXPECT_EQ(outcome->count(), 0u); // delivered later, on the callback queue
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->errors.size(), 1u);
    const auto& error = outcome->errors[0];
    // No answer came from a service, so the status is 0 and the inner error holds the reason. A
    // refusal by the service is the other way round: a status and no inner error.
    EXPECT_EQ(error->httpStatusCode(), 0);
    ASSERT_TRUE(error->error());
    EXPECT_EQ(error->error()->domain, "com.zelvor.zelvor");
    EXPECT_EQ(error->error()->code, 0);
    EXPECT_EQ(error->error()->localizedDescription(), "User avatar images bigger than 2 MB are not allowed.");
    EXPECT_TRUE(outcome->allOnMainThread);
    // Zero requests means that not even the login was sent, so the size is checked before the
    // login that otherwise precedes each upload.
    EXPECT_EQ(fake.requestCount(), 0u);
}

// User 1 is not the account that is logged in (4242), so the service answers 403.
TEST_F(FurtherRequestsTest, aRejectedAvatarCarriesTheStatusOnly) {
    auto outcome = Outcome::make();
    engine->uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
        picture(100), 1, outcome->success<ZVNUploadUserAvatarImageSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 403);
    EXPECT_FALSE(outcome->errors[0]->error());
}

// Each value is sent as text, and fields the user object lacks, such as the last name, do not
// appear at all. The exact comparison also proves that email and password stay out of this body.
TEST_F(FurtherRequestsTest, theProfileUpdateSendsTextsAndLeavesOutWhatTheUserLacks) {
    auto user = accountUser();
    user->setFirstname("Anna");
    user->setHeightInCm(172.0f);
    user->setWeightInKg(60.25f);
    user->setGenderIsMale(false);
    user->setUsesMetricSystem(true);
    // The fraction is dropped: 631152000.75 seconds are sent as 631152000000 milliseconds, not as
    // 631152000750.
    user->setBirthday(core::Date(631152000.75));
    auto outcome = Outcome::make();
    engine->updateUserSuccessError(user, outcome->anySuccess(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);

    fakews::ReceivedRequest sent = fake.requestsTo("/users/4242").at(0);
    EXPECT_EQ(sent.method, "POST");
    // Height is converted from 172 cm to 1.72 m, and the metric system is sent as unit 0. The
    // country is not set on the user in this test; US agrees with the en_US locale of the fixture.
    EXPECT_EQ(sent.json, (Json{{"firstName", "Anna"},
                               {"height", "1.72"},
                               {"weight", "60.25"},
                               {"gender", "F"},
                               {"birthday", "631152000000"},
                               {"unit", "0"},
                               {"countryCode", "US"}}));
    // The account began with 1.68. The service holds a number again, although the request carried
    // text.
    EXPECT_EQ(fake.accountWithGlobalId(kUserId)->userData["height"], 1.72);
}

// Builds a session as the service stores it. Some numbers are given as text on purpose (endTime,
// distance, weatherId), since the reader has to accept both forms. The two arguments are the
// base64 traces, which lets a test pass in broken ones.
Json sessionJson(const std::string& gps, const std::string& heartRate) {
    return Json{{"id", 77},
                {"startTime", 1355000000000},
                {"endTime", "1355000091000"},
                {"duration", 59200},
                {"distance", "1200"},
                {"sportTypeId", 64},
                {"calories", 30},
                {"wheelCircumference", 2105},
                {"manual", true},
                {"updatedAt", 1355000100000},
                {"elevationGain", 12},
                {"elevationLoss", 3},
                {"additionalInfoData",
                 {{"notes", "good"}, {"feelingId", 1}, {"weatherId", "3"}, {"temperature", 21.5}}},
                {"gpsData", {{"trace", gps}}},
                {"heartRateData",
                 {{"trace", heartRate},
                  {"avg", 140},
                  {"max", 181},
                  {"zones",
                   {{{"min", 100}, {"max", 120}},
                    {{"min", 120}, {"max", 140}},
                    {{"min", 140}, {"max", 160}},
                    {{"min", 160}, {"max", 180}},
                    {{"min", 180}, {"max", 200}}}},
                  {"sensor", {{"vendor", "Acme"}, {"name", "Belt"}}}}},
                {"speedData", {{"max", 18.0}}},
                {"extData", {{"fitness", {{"sets", Json::array()}}}}}};
}

TEST_F(FurtherRequestsTest, sessionDetailsAskForTracesAndReadTheSession) {
    ZVNetworkHeartRate beat;
    beat.setHeartRate(181);
    beat.setSessionDuration(1000);
    ZVNetworkLocation place;
    place.setLatitude(48.5f);
    // More than the trace can carry: 300 goes in and 255, the largest unsigned byte, comes out
    // when the session is read below.
    place.setGpsHorizontalAccuracy(300);
    // The same converter that the application uses writes the traces, so the checks at the end
    // cover a full round trip through trace bytes and base64.
    const std::string heartRate =
        DataBase64::base64EncodingWithLineLength(ZVFTraceConverter::dataForHeartRateTrace({beat, beat}), 76);
    const std::string gps =
        DataBase64::base64EncodingWithLineLength(ZVFTraceConverter::dataForGPSTrace({place}), 76);
    // The session has to be stored before the request is made, under the id that is asked for.
    records->update([&](fakews::RecordCallsState& s) { s.sessions[77] = sessionJson(gps, heartRate); });

    auto outcome = Outcome::make();
    // Bit 0 carries nothing; bits 1 and 2: GPS and heart rate.
    engine->loadSessionWithGlobalIdOptionsSuccessError(
        77, 0b111, outcome->success<ZVNLoadSessionSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    ASSERT_EQ(outcome->successes.size(), 1u);
    const Json include{{"include", "true"}, {"version", "1"}};
    // Two option bits lead to three fields: the zones are asked for along with the traces, as a
    // plain text and without a version.
    EXPECT_EQ(fake.requestsTo("/runsessions/v2/77/details").at(0).json,
              (Json{{"includeGpsTrace", include},
                    {"includeHeartRateTrace", include},
                    {"includeHeartRateZones", "true"}}));

    auto response = std::dynamic_pointer_cast<ZVNLoadSessionSuccessResponse>(outcome->successes[0]);
    ASSERT_TRUE(response && response->session());
    // This reference points into the response, which must stay alive for as long as `s` is used.
    const ZVNetworkSession& s = *response->session();
    EXPECT_EQ(s.globalSessionId(), 77u);
    EXPECT_EQ(s.startUnixTimestamp(), 1355000000000);
    EXPECT_EQ(s.endUnixTimestamp(), 1355000091000);
    EXPECT_EQ(s.duration(), 59200);
    EXPECT_EQ(s.distance(), 1200.0f);
    EXPECT_EQ(s.sportType(), 64);
    EXPECT_EQ(s.kCal(), 30);
    // 2105 is stored as a hundredth of it, with the fraction lost: 21.05 becomes 21.
    EXPECT_EQ(s.wheelCircumference(), 21);
    EXPECT_TRUE(s.manuallyEntered());
    EXPECT_EQ(s.updatedOnServerAt(), 1355000100000);
    // The JSON holds no deletion time, and a missing timestamp reads as 0.
    EXPECT_EQ(s.deletedOnServerAt(), 0);
    EXPECT_EQ(s.upwardInMeter(), 12);
    EXPECT_EQ(s.downwardInMeter(), 3);
    EXPECT_EQ(s.note(), "good");
    // Feeling and weather are stored one lower than the service's ids: feelingId 1 gives 0 and
    // weatherId 3 gives 2. The surface is missing from the JSON and gives 0 too, so a 0 does not
    // tell a first choice from a missing one.
    EXPECT_EQ(s.feeling(), 0);
    EXPECT_EQ(s.weather(), 2);
    EXPECT_EQ(s.surface(), 0);
    EXPECT_EQ(s.temperature(), 21.5);
    ASSERT_TRUE(s.locationArray() && s.heartRateArray());
    EXPECT_EQ(s.locationArray()->at(0).latitude(), 48.5f);
    EXPECT_EQ(s.locationArray()->at(0).gpsHorizontalAccuracy(), 255.0f);
    ASSERT_EQ(s.heartRateArray()->size(), 2u);
    EXPECT_EQ(s.heartRateArray()->at(1).heartRate(), 181);
    EXPECT_EQ(s.avgHeartRate(), 140);
    EXPECT_EQ(s.maxHeartRate(), 181);
    // Five adjoining zones are reduced to their borders: the first zone's min is 100, the fourth
    // zone ends and the fifth begins at 180, and the fifth zone's max is 200.
    EXPECT_EQ(s.heartRateZoneBegin(), 100);
    EXPECT_EQ(s.heartRateZone45(), 180);
    EXPECT_EQ(s.heartRateZoneEnd(), 200);
    ASSERT_TRUE(s.heartRateSensorHardwareInfo());
    EXPECT_EQ(s.heartRateSensorHardwareInfo()->vendor(), "Acme");
    EXPECT_FALSE(s.heartRateSensorHardwareInfo()->firmwareVersion());
    // The service's 18 is divided by 3.6, the step from km/h to m/s, which gives 5.
    EXPECT_FLOAT_EQ(s.maxSpeed(), 5.0f);
    // speedData holds a maximum but no trace, so the maximum is set while the array stays absent.
    EXPECT_FALSE(s.speedArray());
    ASSERT_TRUE(s.extendedData());
    EXPECT_TRUE(s.extendedData()->count("fitness"));
}

// A trace that cannot be read must not cost the caller the session: the request still succeeds and
// just the array is missing.
TEST_F(FurtherRequestsTest, aSessionWithoutTheTracesAskedForOrWithBrokenOnes) {
    records->update([](fakews::RecordCallsState& s) {
        Json session = sessionJson("not base64!", "AAAAAQ==");
        session["heartRateData"]["zones"].erase(4); // four entries set no zone limits
        s.sessions[78] = session;
    });
    auto outcome = Outcome::make();
    engine->loadSessionWithGlobalIdOptionsSuccessError(
        78, 1u << 2, outcome->success<ZVNLoadSessionSuccessResponse>(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    auto response = std::dynamic_pointer_cast<ZVNLoadSessionSuccessResponse>(outcome->successes.at(0));
    ASSERT_TRUE(response && response->session());
    EXPECT_FALSE(response->session()->locationArray());  // not asked for
    EXPECT_FALSE(response->session()->heartRateArray()); // announces a sample it does not hold
    EXPECT_EQ(response->session()->heartRateZoneEnd(), 0);

    // Text where the session object should be gives a response without a session, so callers have
    // to check session() even after a success.
    ZVNLoadSessionSuccessResponse noSession(200, core::Dictionary{{"runSessions", "x"}});
    EXPECT_FALSE(noSession.session());
}

TEST_F(FurtherRequestsTest, heartRateMeasurementsUpAndBack) {
    ZVNetworkHeartRateMeasurement full;
    // Unlike the birthday in the profile update, this date keeps its fraction: 0.9 seconds become
    // the last 900 of the milliseconds sent.
    full.setDate(core::Date(1355000000.9));
    full.setHeartRateValue(64);
    full.setMeasurementType(2);
    full.setFeelingId(3);
    full.setNotes(std::string("after run"));
    full.setTemperature(36.6);
    full.setMeasurementDuration(30);
    ZVNetworkHeartRateMeasurement bare;
    bare.setDate(core::Date(1355000010.0));
    bare.setHeartRateValue(70);
    bare.setMeasurementType(1);
    // A feeling of -1 and empty notes both count as not given. Neither is sent, just like the
    // temperature and duration that were never set.
    bare.setFeelingId(-1);
    bare.setNotes(std::string());

    auto upload = Outcome::make();
    engine->uploadHeartRateMeasurementsForUserWithGlobalIdSuccessError(
        {full, bare}, kUserId, upload->success<ZVNUploadHeartRateMeasurementsSuccessResponse>(),
        upload->error());
    ASSERT_TRUE(waitFor([&] { return upload->count() == 1; }));
    ASSERT_EQ(upload->successes.size(), 1u);
    // The temperature passes through a float, whose nearest value to 36.6 prints as 36.599998 with
    // six decimals. That is also why the value read back is compared with a tolerance.
    EXPECT_EQ(fake.requestsTo("/users/4242/heartrate").at(0).json,
              (Json{{"measureGroups",
                     {{{"date", "1355000000900"},
                       {"measures",
                        {{"heartRate", "64"},
                         {"measurementType", "2"},
                         {"feelingId", "3"},
                         {"notes", "after run"},
                         {"temperature", "36.599998"},
                         {"measurementDuration", "30"}}}},
                      {{"date", "1355000010000"},
                       {"measures", {{"heartRate", "70"}, {"measurementType", "1"}}}}}}}));
    auto uploaded =
        std::dynamic_pointer_cast<ZVNUploadHeartRateMeasurementsSuccessResponse>(upload->successes[0]);
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->measureSummaries().size(), 2u);
    // Ids follow the order of the upload, so 2 belongs to `bare`; the second sync below deletes it
    // by that id.
    EXPECT_EQ(uploaded->measureSummaries()[0].serverId(), 1);
    EXPECT_EQ(uploaded->measureSummaries()[1].serverId(), 2);
    EXPECT_EQ(uploaded->measureSummaries()[0].date(), core::Date(1355000000.9));
    // The upload body carries no local id, so the summary has none to return and reads 0.
    EXPECT_EQ(uploaded->measureSummaries()[0].clientLocalId(), 0);

    // Fixes the service's time before the syncs, because it comes back both as the sync date and
    // as the time of deletion.
    records->update([](fakews::RecordCallsState& s) { s.now = 1355000200000; });
    auto sync = Outcome::make();
    engine->syncHeartRateMeasurementsWithLastUpdatedAtMeasurementsServerIdsToBeDeletedSuccessError(
        std::nullopt, {}, sync->success<ZVNSyncHeartRateMeasurementsSuccessResponse>(), sync->error());
    engine->syncHeartRateMeasurementsWithLastUpdatedAtMeasurementsServerIdsToBeDeletedSuccessError(
        core::Date(1355000100.5), {2}, sync->success<ZVNSyncHeartRateMeasurementsSuccessResponse>(),
        sync->error());
    // Both syncs share one Outcome. The checks below take index 0 for the first call and 1 for the
    // second, so they depend on requests and answers keeping the order of the calls.
    ASSERT_TRUE(waitFor([&] { return sync->count() == 2; }));
    ASSERT_EQ(sync->successes.size(), 2u);
    std::vector<fakews::ReceivedRequest> sent = fake.requestsTo("/users/heartrate/sync");
    // With neither a date nor ids to delete, the body is an empty object, not a null and not a
    // zero date.
    EXPECT_EQ(sent[0].json, Json::object());
    EXPECT_EQ(sent[1].json,
              (Json{{"lastUpdatedAt", "1355000100500"}, {"measurementsToBeDeleted", Json::array({"2"})}}));

    auto all = std::dynamic_pointer_cast<ZVNSyncHeartRateMeasurementsSuccessResponse>(sync->successes[0]);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->serverSyncDate(), core::Date(1355000200.0));
    ASSERT_EQ(all->updatedHeartRateMeasurements().size(), 2u);
    const ZVNetworkHeartRateMeasurement& first = all->updatedHeartRateMeasurements()[0];
    EXPECT_EQ(first.serverId(), 1);
    EXPECT_EQ(first.heartRateValue(), 64);
    EXPECT_EQ(first.feelingId(), 3);
    EXPECT_EQ(first.notes(), "after run");
    EXPECT_NEAR(first.temperature().value_or(0), 36.6, 1e-4);
    EXPECT_FALSE(first.deletedAt());
    auto changed = std::dynamic_pointer_cast<ZVNSyncHeartRateMeasurementsSuccessResponse>(sync->successes[1]);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->updatedHeartRateMeasurements().size(), 1u);
    EXPECT_EQ(changed->updatedHeartRateMeasurements()[0].serverId(), 2);
    // A deleted measurement is still listed, marked with the service's time of deletion, so that
    // the client learns to remove its own copy. The untouched first measurement is not repeated.
    EXPECT_EQ(changed->updatedHeartRateMeasurements()[0].deletedAt(), core::Date(1355000200.0));
    EXPECT_FALSE(changed->updatedHeartRateMeasurements()[0].feelingId());
}

} // namespace
