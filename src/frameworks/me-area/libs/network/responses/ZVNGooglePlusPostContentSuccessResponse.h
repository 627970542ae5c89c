#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <optional>
#include <string>

// The content of a post to the third community: the address and the text.
class ZVNGooglePlusPostContentSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNGooglePlusPostContentSuccessResponse(int httpStatusCode,
                                            std::optional<core::Dictionary> responseDictionary);

    // "url"
    const std::optional<std::string>& serverURLString() const { return _serverURLString; }
    void setServerURLString(std::optional<std::string> v) { _serverURLString = std::move(v); }
    // "message"
    const std::optional<std::string>& message() const { return _message; }
    void setMessage(std::optional<std::string> v) { _message = std::move(v); }

private:
    std::optional<std::string> _serverURLString;
    std::optional<std::string> _message;
};
