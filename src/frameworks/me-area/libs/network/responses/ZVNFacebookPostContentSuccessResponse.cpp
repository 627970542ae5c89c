/*
 * Takes the target address and the post's parameters from the answer.
 */
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNFacebookPostContentSuccessResponse::ZVNFacebookPostContentSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Dictionary* a = answer(this->responseDictionary());
    _serverURLString = optionalText(a, "url");
    // The parameters are copied, so later changes to them leave the response dictionary as it was.
    // Without a "post" object they stay unset.
    if (const core::Dictionary* post = object(a, "post")) _parametersDictionary = *post;
}
