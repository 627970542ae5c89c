/*
 * Builds the request for the text of a social-media post and picks the response type that fits the
 * community. The community number is used twice: during construction for the last part of the
 * path, and later, from the stored copy, for the answer. Derived requests supply the post key and
 * the parameters.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentBase.h"

#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNGooglePlusPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"

#include "core/Format.h"

namespace {

// The parameters come in by value, so the message is added to this function's own copy; it
// replaces a "message" entry that is already there.
core::Dictionary postBody(const std::optional<std::string>& userMessage, const std::string& postKey,
                          core::Dictionary parameters) {
    // An empty message is no message: the service reads a present key as text to post.
    if (userMessage && !userMessage->empty()) parameters["message"] = *userMessage;
    return core::Dictionary{{"postKey", postKey}, {"parameters", std::move(parameters)}};
}

} // namespace

// The path is worked out from the argument, not from _communityType, because the base class is
// constructed before that member is set.
ZVServerRequestSocialMediaPostContentBase::ZVServerRequestSocialMediaPostContentBase(
    int32_t communityType, const std::optional<std::string>& userMessage, const std::string& postKey,
    core::Dictionary parameters)
    : ZVServerOperation(core::format("/socialMedia/v2/sportSession/%@", communityPathName(communityType)),
                        "POST", postBody(userMessage, postKey, std::move(parameters)))
    , _communityType(communityType) {}

std::string ZVServerRequestSocialMediaPostContentBase::communityPathName(int32_t communityType) {
    switch (communityType) {
    case Facebook:
        return "facebook";
    case Twitter:
        return "twitter";
    case GooglePlus:
        return "gplus";
    default:
        return "";
    }
}

// A new community needs a case both here and in communityPathName; without one here the answer is
// a null pointer.
std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestSocialMediaPostContentBase::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    switch (_communityType) {
    case Facebook:
        return std::make_shared<ZVNFacebookPostContentSuccessResponse>(httpStatusCode, dictionary);
    case Twitter:
        return std::make_shared<ZVNTwitterPostContentSuccessResponse>(httpStatusCode, dictionary);
    case GooglePlus:
        return std::make_shared<ZVNGooglePlusPostContentSuccessResponse>(httpStatusCode, dictionary);
    default:
        return nullptr;
    }
}
