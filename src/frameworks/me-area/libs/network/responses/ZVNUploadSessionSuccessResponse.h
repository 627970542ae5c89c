#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <cstdint>

// The answer of a session upload: the id the service gave the session.
class ZVNUploadSessionSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNUploadSessionSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // "runSessionId"; 0 when the answer has none.
    int64_t globalSessionId() const { return _globalSessionId; }
    void setGlobalSessionId(int64_t v) { _globalSessionId = v; }

private:
    int64_t _globalSessionId = 0;
};
