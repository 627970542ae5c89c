#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <optional>
#include <string>

// The answer of an avatar upload: where the new picture is.
class ZVNUploadUserAvatarImageSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNUploadUserAvatarImageSuccessResponse(int httpStatusCode,
                                            std::optional<core::Dictionary> responseDictionary);

    // "avatarUrl"
    const std::optional<std::string>& avatarUrl() const { return _avatarUrl; }
    void setAvatarUrl(std::optional<std::string> v) { _avatarUrl = std::move(v); }

private:
    std::optional<std::string> _avatarUrl;
};
