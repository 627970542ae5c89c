/*
 * Carries what is needed to publish a post, each part optional because the answer may lack it. The
 * setters replace one part at a time and do not keep the two in step with each other.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <optional>
#include <string>

// The content of a social-network post: the address to post to and the post's parameters.
class ZVNFacebookPostContentSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNFacebookPostContentSuccessResponse(int httpStatusCode,
                                          std::optional<core::Dictionary> responseDictionary);

    // "url"
    const std::optional<std::string>& serverURLString() const { return _serverURLString; }
    void setServerURLString(std::optional<std::string> v) { _serverURLString = std::move(v); }
    // "post"
    const std::optional<core::Dictionary>& parametersDictionary() const { return _parametersDictionary; }
    void setParametersDictionary(std::optional<core::Dictionary> v) { _parametersDictionary = std::move(v); }

private:
    // Unset means no address was read, so test it before use.
    std::optional<std::string> _serverURLString;
    std::optional<core::Dictionary> _parametersDictionary;
};
