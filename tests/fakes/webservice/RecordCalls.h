#pragma once
// The fake's calls around the user's records and content: gamification sync (and the news an
// upload's answer carries), post content for social networks, application settings, users/me
// and apps/me, the fitness-diary partner link, the avatar upload, profile updates, session
// details and heart-rate measurements.
//
// Their data lives in a RecordCallsState. addRecordCalls() (re)installs the calls with a
// fresh state and returns it, so a test configures what the service answers:
//
//   auto records = fakews::addRecordCalls(fake);
//   records->update([](RecordCallsState& s) { s.settings = {{"showRateDialog", false}}; });
#include "fakes/webservice/FakeWebService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakews {

struct RecordCallsState {
    // The service's clock (milliseconds since 1970): "now" of the answers.
    int64_t now = 1355000000000;

    // Gamification: all badges and records; a sync answers those whose "resourceTimestamp"
    // lies after the "lastUpdatedAt" it was sent. So does an upload that sends the time.
    std::vector<Json> badges;
    std::vector<Json> records;
    // The personal records the accounts' sessions set, kept by the service beside those above
    // (account, record id): the most repetitions in one set of the exercise, and the service
    // time it was reached at. Brought up to date whenever gamification news is answered; a
    // record above the one of the same id in `records` takes its place.
    struct SessionRecord {
        int64_t value = 0;
        int64_t timestamp = 0;
    };
    std::map<std::pair<uint64_t, int64_t>, SessionRecord> sessionRecords;
    // The latest "now" the gamification news was answered with.
    int64_t lastAnsweredNow = 0;
    // A badge that each account's first sync awards at the moment it is answered (the fake
    // started by hand): its "resourceTimestamp", its award time and the answer's "now" are then
    // the wall clock, so the application takes it for new. It then stays among that account's
    // badges, and only among those: another account that logs in later is awarded its own.
    std::optional<Json> badgeAwardedAtFirstSync;
    std::map<uint64_t, Json> awardedBadges;

    // GET /settings/apps answers this object.
    Json settings = Json::object();

    // users/me and apps/me: the notices and the promotion (null: none); users/me also the
    // user's training plans, competitions, "updateRoutes" and "userInfo".
    std::vector<Json> notifications;
    Json promotion = nullptr;
    std::vector<Json> trainingPlans;
    std::vector<Json> competitions;
    bool updateRoutes = false;
    Json userInfo = nullptr;

    // The partner link: the authorization code the partner accepts; a connect answers
    // "statusCode" 0 for it and 3 for any other. connectedUsers: who is linked.
    std::string partnerAuthorizationCode = "partner-code";
    std::vector<uint64_t> connectedUsers;

    // Avatars received, by user id (the picture's bytes).
    std::map<uint64_t, std::string> avatars;

    // Session details by id: the session object; its traces are sent only when asked for.
    std::map<int64_t, Json> sessions;

    // Heart-rate measurements kept: {"id", "date", "updatedAt", "deletedAt"?, "measures"}.
    std::vector<Json> heartRateMeasurements;
    int64_t nextMeasurementId = 1;
};

class RecordCalls {
public:
    RecordCallsState snapshot() const;
    void update(const std::function<void(RecordCallsState&)>& change);

private:
    friend std::shared_ptr<RecordCalls> addRecordCalls(FakeWebService& service);
    mutable std::mutex _mutex;
    RecordCallsState _state;
};

std::shared_ptr<RecordCalls> addRecordCalls(FakeWebService& service);

// The parts of a multipart form upload with one field: its name, content type and bytes;
// none unless the body is well formed for the boundary.
struct MultipartField {
    std::string name;
    std::string contentType;
    std::string content;
};
std::optional<MultipartField> parseSingleFieldMultipart(const std::string& body, const std::string& boundary);

} // namespace fakews
