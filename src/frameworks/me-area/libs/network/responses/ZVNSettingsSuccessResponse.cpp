/*
 * Builds the settings record straight from the answer.
 */
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

// The base class is initialised before _settings, which is why the initialiser can already read
// the body through the accessor.
ZVNSettingsSuccessResponse::ZVNSettingsSuccessResponse(int httpStatusCode,
                                                       std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , _settings(zvnetwork_detail::answer(this->responseDictionary())) {}
