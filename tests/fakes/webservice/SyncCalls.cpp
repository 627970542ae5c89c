// The paged download of the logged-in account's sessions.
#include "fakes/webservice/FakeWebService.h"

#include <algorithm>

namespace fakews {

namespace {

// Takes a JSON integer or a text that std::stoll can parse. A missing key, another type, or a text
// that is unparsable or out of range gives -1, which the caller's range checks then reject.
int64_t syncIntegerText(const Json& body, const char* key) {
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

} // namespace

void addSyncCalls(FakeWebService& service) {
    // Pages count from 1; the account's sessions (setSyncSessions(), uploads) are served in
    // order.
    service.addCall("POST", "/runsessions/v2/sync", true, [](FakeWebService& s, const ReceivedRequest& r) {
        int64_t page = syncIntegerText(r.json, "page");
        int64_t perPage = syncIntegerText(r.json, "perPage");
        // lastUpdatedAt has to be present and not negative, but it does not filter: pages are cut
        // from the full list.
        if (page < 1 || perPage < 1 || syncIntegerText(r.json, "lastUpdatedAt") < 0)
            return Answer::json(400, Json{{"error", "page, perPage and lastUpdatedAt needed"}});
        std::vector<Json> all = s.syncSessions(r.account);
        // Starts as an array so that a page past the end answers [] and not null.
        Json sessions = Json::array();
        // Page 3 with perPage 20 starts at index 40; of 45 sessions it holds the last five.
        size_t first = static_cast<size_t>((page - 1) * perPage);
        for (size_t i = first; i < all.size() && i < first + static_cast<size_t>(perPage); ++i)
            sessions.push_back(all[i]);
        return Answer::json(
            200, Json{{"now", s.syncNow()}, {"page", page}, {"perPage", perPage}, {"sessions", sessions}});
    });
}

} // namespace fakews
