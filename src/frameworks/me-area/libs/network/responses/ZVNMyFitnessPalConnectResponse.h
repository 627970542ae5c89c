#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

// The answer of connecting the account to the fitness-diary partner.
class ZVNMyFitnessPalConnectResponse : public ZVNSuccessResponse {
public:
    ZVNMyFitnessPalConnectResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // True when the answer's "statusCode" is 0 (or missing).
    bool connectSuccess() const { return _connectSuccess; }
    void setConnectSuccess(bool v) { _connectSuccess = v; }

private:
    bool _connectSuccess = false;
};
