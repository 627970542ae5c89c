#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <memory>

class ZVNetworkSession;

// The answer of a session-details call: one session with the traces asked for.
class ZVNLoadSessionSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNLoadSessionSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // From the "runSessions" object; none when the answer has none.
    const std::shared_ptr<ZVNetworkSession>& session() const { return _session; }
    void setSession(std::shared_ptr<ZVNetworkSession> v) { _session = std::move(v); }

private:
    std::shared_ptr<ZVNetworkSession> _session;
};
