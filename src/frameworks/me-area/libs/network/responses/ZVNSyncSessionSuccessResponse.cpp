/*
 * Reads one page of sessions, with its paging numbers, and keeps the request that fetched it, so
 * that whoever handles the page has both at hand.
 */
#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncSessions.h"

using namespace zvnetwork_detail;

ZVNSyncSessionSuccessResponse::ZVNSyncSessionSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary,
    std::shared_ptr<ZVServerRequestSyncSessions> request)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , _request(std::move(request)) {
    const core::Dictionary* d = answer(this->responseDictionary());
    // The readers fill the members in place; these start at 0 in the class.
    readLongLong(d, "now", _now);
    readInt(d, "page", _page);
    readInt(d, "perPage", _pageSize);
    if (const core::Array* sessions = list(d, "sessions")) {
        // An upper bound, since elements that give no session are dropped below.
        _sessions.reserve(sessions->size());
        for (const core::Value& element : *sessions) {
            // Keeps null pointers out of the list, so sessions() may be shorter than the answer's
            // own list.
            if (auto session = ZVNetworkSession::networkSessionFromResponseDictionary(element))
                _sessions.push_back(std::move(session));
        }
    }
}
