#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

// POST "/ext/mfp/disconnect": unlinks the fitness-diary partner. Only status 200 gives an
// answer; any other success status delivers none to the success callback.
class ZVServerRequestMyFitnessPalDisconnect : public ZVServerOperation {
public:
    ZVServerRequestMyFitnessPalDisconnect();

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
};
