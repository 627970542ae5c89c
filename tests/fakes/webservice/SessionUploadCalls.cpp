// Uploads of sessions entered by hand. Each upload becomes a session of the uploading
// account's paged sync, so a later download of that account brings it back, as the service
// does; every upload is a new session, also one that repeats an earlier upload whose answer was
// lost (an upload held past the client's time-out still stores its session once it is let go).
// An upload that gives the time of the client's last gamification update is answered with the
// gamification news since then (the records its sessions set among them), as the service does;
// a test may fix that part instead.
#include "fakes/webservice/FakeWebService.h"

#include <atomic>
#include <memory>

namespace fakews {

namespace {

int64_t integerText(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key)) return -1;
    const Json& value = body[key];
    if (value.is_string()) {
        try {
            return std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
            return -1;
        }
    }
    return value.is_number_integer() ? value.get<int64_t>() : -1;
}

// The upload's "gamification" "lastUpdatedAt" (a text of digits); -1 when it asks for none.
int64_t gamificationSince(const Json& body) {
    if (!body.is_object() || !body.contains("gamification")) return -1;
    return integerText(body["gamification"], "lastUpdatedAt");
}

} // namespace

void FakeWebService::putSyncSession(uint64_t globalId, Json session) {
    std::lock_guard lock(_mutex);
    std::vector<Json>& sessions = _syncSessions[globalId];
    const Json id = session.value("id", Json());
    for (Json& existing : sessions) {
        if (existing.value("id", Json()) == id) {
            existing = std::move(session);
            return;
        }
    }
    sessions.push_back(std::move(session));
}

void addSessionUploadCalls(FakeWebService& service, Json gamification) {
    auto nextSessionId = std::make_shared<std::atomic<int64_t>>(500000);
    service.addCall(
        "POST", "/runsessions/uploadManual", true,
        [nextSessionId, gamification](FakeWebService& s, const ReceivedRequest& r) {
            const int64_t start = integerText(r.json, "startTime");
            const int64_t duration = integerText(r.json, "duration");
            if (start < 0 || duration < 0 || integerText(r.json, "sportTypeId") < 0)
                return Answer::json(400, Json{{"error", "startTime, duration and sportTypeId needed"}});
            int64_t id = integerText(r.json, "oldSessionId");
            if (id <= 0) id = (*nextSessionId)++;
            Json session{{"id", id},
                         {"manual", true},
                         {"startTime", start},
                         {"endTime", start + duration},
                         {"duration", duration},
                         {"sportTypeId", integerText(r.json, "sportTypeId")},
                         {"calories", integerText(r.json, "calories")},
                         {"updatedAt", s.syncNow()}};
            if (r.json.contains("extendedData")) session["extData"] = r.json["extendedData"];
            s.putSyncSession(r.account, std::move(session));
            Json answer{{"runSessionId", id}};
            if (!gamification.is_null()) {
                answer["gamification"] = gamification;
            } else if (const int64_t since = gamificationSince(r.json); since >= 0) {
                // What changed since the client's last gamification update, this upload's
                // records included.
                Json news = s.uploadGamificationNews(r.account, since);
                if (!news.is_null()) answer["gamification"] = std::move(news);
            }
            return Answer::json(200, answer);
        });
}

} // namespace fakews
