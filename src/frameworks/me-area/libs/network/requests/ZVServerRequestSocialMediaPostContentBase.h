#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>
#include <optional>
#include <string>

// POST "/socialMedia/v2/sportSession/<community>" with {"postKey", "parameters"}: asks the
// service for the content of a post to one community. The user's message, when there is
// one, joins the parameters under "message".
class ZVServerRequestSocialMediaPostContentBase : public ZVServerOperation {
public:
    enum CommunityType : int32_t { Facebook = 0, Twitter = 1, GooglePlus = 2 };

    ZVServerRequestSocialMediaPostContentBase(int32_t communityType,
                                              const std::optional<std::string>& userMessage,
                                              const std::string& postKey, core::Dictionary parameters);

    // "facebook", "twitter", "gplus"; the empty text for any other community.
    static std::string communityPathName(int32_t communityType);

    int32_t communityType() const { return _communityType; }

    // By community: a ZVNFacebookPostContentSuccessResponse, ZVNTwitterPostContentSuccessResponse
    // or ZVNGooglePlusPostContentSuccessResponse; none for any other community.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    const int32_t _communityType;
};
