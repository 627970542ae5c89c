#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>

// POST "/runsessions/v2/sync": one page of the user's sessions changed since a point in time.
class ZVServerRequestSyncSessions : public ZVServerOperation {
public:
    // Which sample series the sessions of the page carry (bits of `options`).
    enum Option : uint32_t {
        IncludeGpsTrace = 1u << 1,
        IncludeHeartRateTrace = 1u << 2,
        IncludeCadenceTrace = 1u << 3,
        IncludeSpeedTrace = 1u << 4,
        IncludeStepTrace = 1u << 5,
        IncludeElevationTrace = 1u << 6,
    };

    // lastSyncTimestamp: milliseconds since 1970 (0 for everything); pages count from 1.
    ZVServerRequestSyncSessions(int64_t lastSyncTimestamp, uint32_t options, int page, int resultsPerPage);

    int64_t lastSyncTimestamp() const { return _lastSyncTimestamp; }
    uint32_t options() const { return _options; }
    int page() const { return _page; }
    int resultsPerPage() const { return _resultsPerPage; }

    // A ZVNSyncSessionSuccessResponse that names this request.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    const int64_t _lastSyncTimestamp;
    const uint32_t _options;
    const int _page;
    const int _resultsPerPage;
};
