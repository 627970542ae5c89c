#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSettings.h"

// The application settings the service sets.
class ZVNSettingsSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNSettingsSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);

    // Always there: the defaults where the answer says nothing.
    const ZVNetworkSettings& settings() const { return _settings; }
    void setSettings(ZVNetworkSettings v) { _settings = v; }

private:
    ZVNetworkSettings _settings;
};
