/*
 * Fetches the application's settings with a bodiless GET and wraps the answer in its own response
 * type, passing the status and dictionary on unchanged.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSettings.h"

#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"

ZVServerRequestSettings::ZVServerRequestSettings()
    : ZVServerOperation("/settings/apps", "GET", std::nullopt) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestSettings::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNSettingsSuccessResponse>(httpStatusCode, dictionary);
}
