// The calls around the user's records and content (see RecordCalls.h).
#include "fakes/webservice/RecordCalls.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <utility>

namespace fakews {

namespace {

// Answers the calls for badges and records, post content, settings, profile, avatar, session
// details and heart-rate measurements from one state that a test can set and read. Handlers check
// the shape of a request first, then copy the state with snapshot or change it with update, both
// under the same mutex. The news of records takes a longer path: the account's sessions give best
// sets, these become records with a time, and what is later than the client's time is answered.
// Small readers turn the numbers that clients send as texts into whole numbers or JSON numbers.
bool isDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A text of digits under the key; none for anything else.
std::optional<int64_t> digitsText(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
    std::string text = body[key].get<std::string>();
    // At most 18 digits, since 999999999999999999 still fits an int64_t while a longer text could
    // make stoll throw. A sign or a blank is no digit, so the result is 0 or more.
    if (!isDigits(text) || text.size() > 18) return std::nullopt;
    return std::stoll(text);
}

// A whole number given as a JSON number or a text of digits; none otherwise.
std::optional<int64_t> wholeNumber(const Json& value) {
    // A JSON number may be negative here, while a text may not; 3.0 is a floating number and gives
    // none.
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_string() && isDigits(value.get<std::string>()) && value.get<std::string>().size() <= 18)
        return std::stoll(value.get<std::string>());
    return std::nullopt;
}

// Milliseconds given as a number or a text of digits (0 when neither).
int64_t milliseconds(const Json& value) {
    // An item without a readable time counts as 0, which is later than no time of 0 or more, so it
    // is not answered as news.
    return wholeNumber(value).value_or(0);
}

// A decimal text as the JSON number it stands for (the client sends numbers as texts).
Json numberFromText(const Json& value) {
    // A value that is no text comes back as it is, so callers can pass on whatever the request
    // held.
    if (!value.is_string()) return value;
    const std::string text = value.get<std::string>();
    try {
        size_t used = 0;
        double number = std::stod(text, &used);
        // The whole text must be the number: "72.5" becomes 72.5, while "72kg" stops after 72 and
        // stays a text.
        if (used != text.size()) return value;
        // Without a point or exponent the number is kept whole, so "180" becomes 180 and not
        // 180.0, and "1e3" becomes the floating 1000.0.
        if (text.find_first_of(".eE") == std::string::npos) return static_cast<int64_t>(number);
        return number;
    } catch (const std::exception&) {
        // stod throws on an empty text, on one that starts with no number and on one out of range;
        // each stays the text it was.
        return value;
    }
}

Answer badRequest(const std::string& why) {
    return Answer::json(400, Json{{"error", why}});
}

// The personal record of each exercise of the family by the sport type of its sessions:
// pull-ups, push-ups, squats, sit-ups.
constexpr std::pair<int64_t, int64_t> kRecordOfSport[] = {
    {65, 20020001}, {63, 20010001}, {66, 20040001}, {64, 20030001}};

// The most repetitions in one set of each exercise in the sessions, by record id.
std::map<int64_t, int64_t> bestSets(const std::vector<Json>& sessions) {
    std::map<int64_t, int64_t> best;
    for (const Json& session : sessions) {
        // value() throws on anything but an object, so the type is checked before each use of it
        // in this loop.
        if (!session.is_object()) continue;
        const auto sport = wholeNumber(session.value("sportTypeId", Json()));
        // A session without a readable sport matches no pair, as the test for sport comes first;
        // such a session is skipped like one of another sport.
        const auto* record = std::find_if(std::begin(kRecordOfSport), std::end(kRecordOfSport),
                                          [&](const auto& pair) { return sport && pair.first == *sport; });
        if (record == std::end(kRecordOfSport)) continue;
        const Json extended = session.value("extData", Json::object());
        if (!extended.is_object() || !extended.contains("fitness") || !extended["fitness"].is_object())
            continue;
        const Json sets = extended["fitness"].value("sets", Json::array());
        if (!sets.is_array()) continue;
        for (const Json& set : sets) {
            const auto repetitions =
                set.is_object() ? wholeNumber(set.value("repetitions", Json())) : std::nullopt;
            // Sets of 0 do not make an entry, so an exercise without a real set has no record at
            // all. A missing entry starts at 0: sets of 8, 12 and 10 under sport 65 leave 12 under
            // 20020001.
            if (repetitions && *repetitions > 0)
                best[record->second] = std::max(best[record->second], *repetitions);
        }
    }
    return best;
}

// The whole number of a record item's first value; none without one.
std::optional<int64_t> recordValue(const Json& item) {
    // Only the first of the values is read, and each level is checked on the way down, since the
    // items come from a test and may have any shape.
    if (!item.is_object() || !item.contains("state") || !item["state"].is_object()) return std::nullopt;
    const Json values = item["state"].value("values", Json::array());
    if (!values.is_array() || values.empty() || !values[0].is_object()) return std::nullopt;
    return wholeNumber(values[0].value("value", Json()));
}

// An item without a readable id gives 0, which is none of the ids in kRecordOfSport, so it is not
// taken for one of those records.
int64_t resourceIdOf(const Json& item) {
    return item.is_object() ? wholeNumber(item.value("resourceId", Json())).value_or(0) : 0;
}

// Brings the account's records from its sessions up to date for an answer of the news since
// the time. A best set above the record kept (and above the record of that id the test gave
// the service) is a new record, reached now; when the service's clock has not passed that time
// and every time answered before, it moves on first, so that the record is news to the client.
void refreshSessionRecords(RecordCallsState& state, const std::vector<Json>& sessions, uint64_t account,
                           int64_t since) {
    for (const auto& [id, best] : bestSets(sessions)) {
        auto kept = state.sessionRecords.find({account, id});
        // A set that only equals the record kept is no new one, so asking again without better
        // sessions leaves the record's time alone.
        if (kept != state.sessionRecords.end() && kept->second.value >= best) continue;
        const auto given = std::find_if(state.records.begin(), state.records.end(),
                                        [id = id](const Json& item) { return resourceIdOf(item) == id; });
        // A record the test gave, at least as high as the best set, stands; one without a readable
        // value counts as 0 and gives way.
        if (given != state.records.end() && recordValue(*given).value_or(0) >= best) continue;
        // With now at 1000, the last answer at 1500 and since at 1200, the clock moves to 1501; a
        // clock already at 2000 stays there. Several new records in one pass may share the same
        // time.
        state.now = std::max(state.now, std::max(state.lastAnsweredNow, since) + 1);
        // Replaces a lower record of the same account and id, so one entry is kept per pair, with
        // the time of its latest rise.
        state.sessionRecords[{account, id}] = {best, state.now};
    }
}

// What changed for the account after the time: the badges and records, and the service's time.
Json gamificationNews(const RecordCallsState& s, uint64_t account, int64_t since) {
    // Items set by a test are not told apart by account: whoever asks gets those later than their
    // own time.
    auto changed = [&](const std::vector<Json>& items, bool records) {
        Json list = Json::array();
        for (const Json& item : items) {
            // A record the account's sessions went beyond is answered as theirs.
            if (records && s.sessionRecords.count({account, resourceIdOf(item)})) continue;
            if (milliseconds(item.value("resourceTimestamp", Json())) > since) list.push_back(item);
        }
        return list;
    };
    Json records = changed(s.records, true);
    // The map holds the records of all accounts. The comparison is strict, so a client that sends
    // back the "now" it was given does not get the same record twice.
    for (const auto& [key, record] : s.sessionRecords) {
        if (key.first != account || record.timestamp <= since) continue;
        records.push_back(
            Json{{"entityType", "user"},
                 {"entityId", account},
                 {"resourceType", "record"},
                 {"resourceId", key.second},
                 {"resourceTimestamp", record.timestamp},
                 {"state",
                  {{"currentState", "awarded"},
                   {"fulfilled", true},
                   {"values", Json::array({Json{{"type", "repetitions"}, {"value", record.value}}})}}}});
    }
    // The badge given at the first sync is kept per account, apart from the badges of the state,
    // and joins them only when it is later than the client's time.
    Json badges = changed(s.badges, false);
    if (const auto awarded = s.awardedBadges.find(account);
        awarded != s.awardedBadges.end() &&
        milliseconds(awarded->second.value("resourceTimestamp", Json())) > since)
        badges.push_back(awarded->second);
    return Json{{"now", s.now}, {"badges", badges}, {"records", records}};
}

// The news for the account since the time, its records brought up to date from its sessions.
Json answerGamificationNews(RecordCalls& calls, const FakeWebService& fake, uint64_t account, int64_t since) {
    // The sessions are fetched before update takes the mutex, so this call into the service is not
    // made with the records locked.
    const std::vector<Json> sessions = fake.syncSessions(account);
    Json news;
    // Refreshing, collecting and noting the time answered happen in one update; with separate ones
    // another request could move the clock in between. The order counts too, as the news reads
    // what the refresh wrote.
    calls.update([&](RecordCallsState& state) {
        refreshSessionRecords(state, sessions, account, since);
        news = gamificationNews(state, account, since);
        // Remembered for the next refresh, which must place a new record after every time a client
        // may already have been given.
        state.lastAnsweredNow = std::max(state.lastAnsweredNow, state.now);
    });
    return news;
}

// The logged-in user, when the path's id names them.
std::optional<uint64_t> ownUserId(FakeWebService& s, const ReceivedRequest& r) {
    const std::string& id = r.pathParameters.at(0);
    auto user = s.loggedInUser();
    // The digits are checked first because stoull throws on a text such as "me". The user is
    // tested before it is dereferenced.
    if (!isDigits(id) || !user || std::stoull(id) != *user) return std::nullopt;
    return user;
}

// The text the service would post: the post key and its parameters, deterministic.
std::string postText(const std::string& postKey, const Json& parameters) {
    // The message is taken out of a copy, so the caller's parameters still hold it for the answer
    // that sends it as a field of its own.
    Json shown = parameters;
    shown.erase("message");
    return postKey + " " + shown.dump();
}

} // namespace

// A copy made under the lock, so a handler can read several fields that belong together without
// holding the mutex.
RecordCallsState RecordCalls::snapshot() const {
    std::lock_guard lock(_mutex);
    return _state;
}

// The change runs under the mutex, so it must not call snapshot or update on the same object;
// results leave it through captured variables.
void RecordCalls::update(const std::function<void(RecordCallsState&)>& change) {
    std::lock_guard lock(_mutex);
    change(_state);
}

std::optional<MultipartField> parseSingleFieldMultipart(const std::string& body,
                                                        const std::string& boundary) {
    const std::string opening = "--" + boundary + "\r\n";
    const std::string closing = "\r\n--" + boundary + "--";
    // The size is tested first, as the subtraction below would wrap round on a body shorter than
    // both marks. Nothing may stand before the opening or after the closing mark, not even a last
    // line break.
    if (body.size() < opening.size() + closing.size() || body.compare(0, opening.size(), opening) != 0 ||
        body.compare(body.size() - closing.size(), closing.size(), closing) != 0) {
        return std::nullopt;
    }
    const size_t headEnd = body.find("\r\n\r\n", opening.size());
    // The blank line must end before the closing mark begins. Ending exactly there is allowed and
    // gives an empty content, which the caller may refuse.
    if (headEnd == std::string::npos || headEnd + 4 > body.size() - closing.size()) return std::nullopt;
    MultipartField field;
    // Header lines of the part: a disposition with the field name, and the content type.
    size_t line = opening.size();
    // The line break that ends the last header is the first half of the blank line found above, so
    // headEnd + 2 is where the header lines stop, and the search for a line's end finds one each
    // time.
    while (line < headEnd + 2) {
        size_t end = body.find("\r\n", line);
        std::string header = body.substr(line, end - line);
        line = end + 2;
        const std::string disposition = "Content-Disposition: form-data; name=\"";
        const std::string type = "Content-Type: ";
        // Header names are compared letter by letter, in this spelling and with these blanks;
        // "content-type:" in small letters would be refused.
        if (header.compare(0, disposition.size(), disposition) == 0) {
            size_t quote = header.find('"', disposition.size());
            if (quote == std::string::npos) return std::nullopt;
            field.name = header.substr(disposition.size(), quote - disposition.size());
            // Only blanks may follow the name.
            if (header.find_first_not_of(' ', quote + 1) != std::string::npos) return std::nullopt;
        } else if (header.compare(0, type.size(), type) == 0) {
            field.contentType = header.substr(type.size());
        } else {
            // A header of another kind refuses the whole body instead of being passed over.
            return std::nullopt;
        }
    }
    // The bytes between the blank line and the closing mark, taken as they are. With the boundary
    // AaB03x the closing mark has 12 bytes, so a body of 200 bytes with headEnd at 90 leaves 200 -
    // 12 - 94 = 94.
    field.content = body.substr(headEnd + 4, body.size() - closing.size() - (headEnd + 4));
    // The boundary must not occur inside the part.
    if (field.content.find("\r\n--" + boundary) != std::string::npos || field.name.empty())
        return std::nullopt;
    return field;
}

// The handlers hold the returned object as well, so what a test changes in it shows in later
// answers, and it stays alive while one of them is installed.
std::shared_ptr<RecordCalls> addRecordCalls(FakeWebService& service) {
    auto calls = std::make_shared<RecordCalls>();

    // ---- Gamification ----
    service.addCall(
        "POST", "/users/gamification/sync", true, [calls](FakeWebService& fake, const ReceivedRequest& r) {
            auto since = digitsText(r.json, "lastUpdatedAt");
            if (!since || r.json.size() != 1)
                return badRequest("lastUpdatedAt must be the only key, a text of digits");
            const uint64_t user = r.account;
            // Runs before the news is collected, so that a badge awarded by this very request can
            // be part of its answer. An account gets it once, and account 0 not at all.
            calls->update([user](RecordCallsState& state) {
                if (!state.badgeAwardedAtFirstSync || user == 0 || state.awardedBadges.count(user)) return;
                const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
                Json badge = *state.badgeAwardedAtFirstSync;
                badge["entityId"] = user;
                badge["resourceTimestamp"] = now;
                // The indexing makes the inner objects when the test's badge left them out, and
                // the badge is a copy, so the pattern serves the next account unchanged.
                badge["state"]["stateReached"]["awarded"] = now;
                state.awardedBadges.emplace(user, std::move(badge));
                // The service's time must not lie behind the badge's: the client would send back
                // an earlier time and be given the badge again.
                state.now = std::max(state.now, now);
            });
            return Answer::json(200, answerGamificationNews(*calls, fake, r.account, *since));
        });
    // An upload that asks for them is answered with the same news (SessionUploadCalls.cpp).
    service.setUploadGamificationNews([calls](FakeWebService& fake, uint64_t account, int64_t since) {
        return answerGamificationNews(*calls, fake, account, since);
    });

    // ---- Post content ----
    service.addCall(
        "POST", "/socialMedia/v2/sportSession/*", true, [](FakeWebService&, const ReceivedRequest& r) {
            const std::string& community = r.pathParameters.at(0);
            // The body is checked before the community, so a wrong body gets 400 even where the
            // community would get 404.
            if (!r.json.is_object() || !r.json.contains("postKey") || !r.json["postKey"].is_string() ||
                !r.json.contains("parameters") || !r.json["parameters"].is_object()) {
                return badRequest("postKey and parameters needed");
            }
            const std::string postKey = r.json["postKey"].get<std::string>();
            const Json& parameters = r.json["parameters"];
            if (postKey.empty()) return badRequest("unknown post key");
            const std::string text = postText(postKey, parameters);
            if (community == "facebook") {
                Json post{
                    {"name", postKey}, {"description", text}, {"link", "https://www.example.invalid/app"}};
                // Only this community's answer carries the user's message; the others answer the
                // text, from which postText took it out.
                if (parameters.contains("message")) post["message"] = parameters["message"];
                return Answer::json(200, Json{{"url", "/me/feed"}, {"post", post}});
            }
            if (community == "twitter") return Answer::json(200, Json{{"message", text}});
            if (community == "gplus") {
                return Answer::json(200,
                                    Json{{"url", "https://www.example.invalid/share"}, {"message", text}});
            }
            return Answer::json(404, Json{{"error", "no such community"}});
        });

    // ---- Settings, users/me, apps/me ----
    service.addCall("GET", "/settings/apps", false, [calls](FakeWebService&, const ReceivedRequest&) {
        return Answer::json(200, calls->snapshot().settings);
    });

    // One handler for both methods. The body is looked at for POST only, so a GET needs nothing
    // but the device token.
    auto usersMe = [calls](FakeWebService&, const ReceivedRequest& r) {
        if (!r.header("X-Device-Token")) return badRequest("X-Device-Token needed");
        if (r.method == "POST" && (!digitsText(r.json, "routesUpdatedAt") || r.json.size() != 1))
            return badRequest("routesUpdatedAt must be the only key, a text of digits");
        RecordCallsState s = calls->snapshot();
        Json answer{{"updateRoutes", s.updateRoutes},
                    {"trainingPlans", s.trainingPlans},
                    {"competitions", s.competitions},
                    {"notifications", s.notifications}};
        // The optional parts are left out when null, so the client sees a missing key and not a
        // null value.
        if (!s.userInfo.is_null()) answer["userInfo"] = s.userInfo;
        if (!s.promotion.is_null()) answer["promotion"] = s.promotion;
        return Answer::json(200, answer);
    };
    // Before the accounts' "/users/*", which would take "me" for an id.
    service.addCall("GET", "/users/me", true, usersMe);
    service.addCall("POST", "/users/me", true, usersMe);

    service.addCall("GET", "/apps/me", false, [calls](FakeWebService&, const ReceivedRequest& r) {
        if (!r.header("X-Device-Token")) return badRequest("X-Device-Token needed");
        RecordCallsState s = calls->snapshot();
        Json answer{{"notifications", s.notifications}};
        if (!s.promotion.is_null()) answer["promotion"] = s.promotion;
        return Answer::json(200, answer);
    });

    // ---- Fitness-diary partner ----
    service.addCall("POST", "/ext/mfp/connect", true, [calls](FakeWebService& s, const ReceivedRequest& r) {
        if (!r.json.is_object() || !r.json.contains("authorizationCode") ||
            !r.json["authorizationCode"].is_string())
            return badRequest("authorizationCode needed");
        bool accepted = false;
        // The code is compared and the user added under one lock. A wrong code is still answered
        // with status 200; the statusCode in the body, 0 or 3, tells the outcome.
        calls->update([&](RecordCallsState& state) {
            accepted = r.json["authorizationCode"].get<std::string>() == state.partnerAuthorizationCode;
            if (accepted) state.connectedUsers.push_back(*s.loggedInUser());
        });
        return Answer::json(200, Json{{"statusCode", accepted ? 0 : 3}});
    });

    service.addCall("POST", "/ext/mfp/disconnect", true,
                    [calls](FakeWebService& s, const ReceivedRequest& r) {
                        if (r.bodyBytesOnWire > 0) return badRequest("no body expected");
                        calls->update([&](RecordCallsState& state) {
                            // Removes every entry of the user, since connecting twice adds two. A
                            // user who is not connected gets the same answer.
                            std::erase(state.connectedUsers, *s.loggedInUser());
                        });
                        return Answer::json(200, Json::object());
                    });

    // ---- Avatar and profile ----
    service.addCall("POST", "/users/*/avatar", true, [calls](FakeWebService& s, const ReceivedRequest& r) {
        auto user = ownUserId(s, r);
        if (!user) return Answer::json(403, Json{{"error", "not your avatar"}});
        const std::string* type = r.header("Content-Type");
        // The header must match to the letter, because the boundary in it is the one the body is
        // parsed with below.
        if (!type || *type != "multipart/form-data; boundary=AaB03x")
            return badRequest("multipart form expected");
        auto field = parseSingleFieldMultipart(r.body, "AaB03x");
        if (!field || field->name != "avatar" || field->contentType != "image/jpeg" || field->content.empty())
            return badRequest("one JPEG field named avatar expected");
        // The raw bytes are kept under the user's id, and a later picture replaces them.
        calls->update([&](RecordCallsState& state) { state.avatars[*user] = field->content; });
        // The name comes from the first 12 hex digits of the content's hash, so the same picture
        // keeps its address while another one gets a new address.
        const std::string url = "https://images.example.invalid/avatars/" + std::to_string(*user) + "/" +
                                sha1Hex(field->content).substr(0, 12) + ".jpg";
        // The profile answers the new picture from now on.
        if (auto account = s.accountWithGlobalId(*user)) {
            account->userData["avatarUrl"] = url;
            s.updateAccount(*account);
        }
        return Answer::json(200, Json{{"avatarUrl", url}});
    });

    service.addCall("POST", "/users/*", true, [](FakeWebService& s, const ReceivedRequest& r) {
        auto user = ownUserId(s, r);
        if (!user) return Answer::json(403, Json{{"error", "not your profile"}});
        if (!r.json.is_object()) return badRequest("profile expected");
        auto account = s.accountWithGlobalId(*user);
        if (!account) return Answer::json(404, Json{{"error", "no such user"}});
        for (const auto& [key, value] : r.json.items()) {
            // Numbers too must come as texts here: {"height": 180} is refused, {"height": "180"}
            // is stored as the number 180.
            if (!value.is_string()) return badRequest("profile values are texts: " + key);
            if (key == "firstName" || key == "lastName" || key == "gender" || key == "countryCode") {
                account->userData[key] = value;
            } else if (key == "height" || key == "weight" || key == "birthday" || key == "unit") {
                account->userData[key] = numberFromText(value);
            } else {
                return badRequest("unknown profile key " + key);
            }
        }
        // Reached only when each key and value was accepted; a body with one unknown key is
        // answered 400 before updateAccount is called.
        s.updateAccount(*account);
        return Answer::json(200, Json::object());
    });

    // ---- Session details ----
    service.addCall(
        "POST", "/runsessions/v2/*/details", true, [calls](FakeWebService&, const ReceivedRequest& r) {
            const std::string& id = r.pathParameters.at(0);
            // The limit of 18 digits keeps stoll below from throwing on a long id.
            if (!isDigits(id) || id.size() > 18 || !r.json.is_object())
                return badRequest("session id and options");
            RecordCallsState s = calls->snapshot();
            auto found = s.sessions.find(std::stoll(id));
            if (found == s.sessions.end()) return Answer::json(404, Json{{"error", "no such session"}});
            // What is cut out below is cut from a copy, so the kept session still has its traces
            // for a later request that asks for them.
            Json session = found->second;
            // The option must be exactly this object with both values as texts; a plain "true" or
            // a further key inside it counts as not asked for.
            auto asked = [&](const char* key) {
                return r.json.contains(key) && r.json[key] == Json{{"include", "true"}, {"version", "1"}};
            };
            const std::pair<const char*, const char*> traces[] = {{"gpsData", "includeGpsTrace"},
                                                                  {"heartRateData", "includeHeartRateTrace"},
                                                                  {"cadenceData", "includeCadenceTrace"},
                                                                  {"speedData", "includeSpeedTrace"},
                                                                  {"stepRateData", "includeStepTrace"}};
            for (const auto& [data, option] : traces) {
                // Only the trace goes; the rest of the data, such as sums a test put beside it, is
                // still answered.
                if (session.contains(data) && session[data].is_object() && !asked(option))
                    session[data].erase("trace");
            }
            // Unlike the traces, the zones are asked for with the bare text "true", and without it
            // they are left out even when the trace is wanted.
            if (session.contains("heartRateData") && session["heartRateData"].is_object() &&
                r.json.value("includeHeartRateZones", "") != "true") {
                session["heartRateData"].erase("zones");
            }
            return Answer::json(200, Json{{"runSessions", session}});
        });

    // ---- Heart-rate measurements ----
    service.addCall("POST", "/users/*/heartrate", true, [calls](FakeWebService& s, const ReceivedRequest& r) {
        if (!ownUserId(s, r)) return Answer::json(403, Json{{"error", "not your measurements"}});
        if (!r.json.is_object() || !r.json.contains("measureGroups") || !r.json["measureGroups"].is_array())
            return badRequest("measureGroups needed");
        // All groups are checked before the first is stored, so a request with one wrong group
        // leaves nothing behind. The loop below relies on this when it dereferences the date.
        for (const Json& group : r.json["measureGroups"]) {
            if (!digitsText(group, "date") || !group.contains("measures") || !group["measures"].is_object() ||
                !group["measures"].contains("heartRate") || !group["measures"].contains("measurementType")) {
                return badRequest("each group needs a date and measures with heartRate and measurementType");
            }
        }
        Json summaries = Json::array();
        calls->update([&](RecordCallsState& state) {
            for (const Json& group : r.json["measureGroups"]) {
                Json measures = Json::object();
                for (const auto& [key, value] : group["measures"].items()) {
                    // Notes stay a text even when they look like a number: "120" is kept as "120",
                    // while a heart rate of "120" becomes 120.
                    measures[key] = key == "notes" ? value : numberFromText(value);
                }
                // The id is taken and counted on under the lock, so two requests cannot get the
                // same one. The date is kept as a number although it came as a text.
                Json kept{{"id", state.nextMeasurementId++},
                          {"date", *digitsText(group, "date")},
                          {"updatedAt", state.now},
                          {"measures", measures}};
                state.heartRateMeasurements.push_back(kept);
                // The answer names each stored group by id, date and time, in the order sent, and
                // leaves out the measures.
                summaries.push_back(
                    Json{{"id", kept["id"]}, {"date", kept["date"]}, {"updatedAt", state.now}});
            }
        });
        return Answer::json(200, Json{{"measureGroups", summaries}});
    });

    service.addCall(
        "POST", "/users/heartrate/sync", true, [calls](FakeWebService&, const ReceivedRequest& r) {
            if (!r.json.is_object()) return badRequest("object expected");
            // Without lastUpdatedAt the time stays 0, so everything updated after 0 is answered.
            int64_t since = 0;
            std::vector<int64_t> deleted;
            for (const auto& [key, value] : r.json.items()) {
                if (key == "lastUpdatedAt") {
                    auto ms = digitsText(r.json, "lastUpdatedAt");
                    if (!ms) return badRequest("lastUpdatedAt is a text of digits");
                    since = *ms;
                } else if (key == "measurementsToBeDeleted" && value.is_array() && !value.empty()) {
                    for (const Json& id : value) {
                        if (!id.is_string() || !isDigits(id.get<std::string>()) ||
                            id.get<std::string>().size() > 18)
                            return badRequest("ids are texts of digits");
                        deleted.push_back(std::stoll(id.get<std::string>()));
                    }
                } else {
                    return badRequest("unexpected key " + key);
                }
            }
            Json groups = Json::array();
            int64_t now = 0;
            calls->update([&](RecordCallsState& state) {
                // The time is read under the same lock as the groups, so the two belong to the
                // same state.
                now = state.now;
                for (Json& m : state.heartRateMeasurements) {
                    // A deleted measurement stays in the list and is only marked; its new update
                    // time lets it pass the test below when it is later than the client's, which
                    // is how the client learns of the deletion. Ids that match nothing are passed
                    // over.
                    if (std::find(deleted.begin(), deleted.end(), m["id"].get<int64_t>()) != deleted.end()) {
                        m["deletedAt"] = state.now;
                        m["updatedAt"] = state.now;
                    }
                    if (m["updatedAt"].get<int64_t>() > since) groups.push_back(m);
                }
            });
            return Answer::json(200, Json{{"now", now}, {"measureGroups", groups}});
        });

    return calls;
}

} // namespace fakews
