#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZVNetworkSession;
class ZVServerRequestSyncSessions;

// One page of the user's sessions changed since a point in time.
class ZVNSyncSessionSuccessResponse : public ZVNSuccessResponse {
public:
    // Reads the answer at once.
    ZVNSyncSessionSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary,
                                  std::shared_ptr<ZVServerRequestSyncSessions> request);

    // The service's time (milliseconds since 1970): where the next sync starts; 0 when the
    // answer has none.
    int64_t now() const { return _now; }
    int32_t page() const { return _page; }
    int32_t pageSize() const { return _pageSize; }
    // One per object element of "sessions", in the answer's order.
    const std::vector<std::shared_ptr<ZVNetworkSession>>& sessions() const { return _sessions; }
    // The request that fetched the page.
    const std::shared_ptr<ZVServerRequestSyncSessions>& request() const { return _request; }
    // Set by a page callback to end the download after this page.
    bool cancelSync() const { return _cancelSync; }
    void setCancelSync(bool cancel) { _cancelSync = cancel; }

private:
    int64_t _now = 0;
    int32_t _page = 0;
    int32_t _pageSize = 0;
    std::vector<std::shared_ptr<ZVNetworkSession>> _sessions;
    std::shared_ptr<ZVServerRequestSyncSessions> _request;
    bool _cancelSync = false;
};
