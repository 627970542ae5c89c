#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <cstdint>

// The answer of a session upload: the id the service gave the session.
class ZVNUploadSessionSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNUploadSessionSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // "runSessionId": a whole number above 0, as a JSON number or a text of digits; 0 when the
    // answer has none or one that names no session (0, negative, a fraction, a flag, a text
    // with more than digits, an object).
    int64_t globalSessionId() const { return _globalSessionId; }
    void setGlobalSessionId(int64_t v) { _globalSessionId = v; }

private:
    int64_t _globalSessionId = 0;
};
