#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <cstdint>
#include <string>

// POST "/users/<id>/avatar": the user's new picture as a multipart form upload (boundary
// "AaB03x", field "avatar", JPEG), sent as it is: no JSON encoding, no compression. The first
// try is a login. An error answer carries the status only.
class ZVServerRequestUploadUserAvatarImage : public ZVServerOperation {
public:
    static constexpr char kBoundary[] = "AaB03x";

    ZVServerRequestUploadUserAvatarImage(std::string avatarImageAsData, int64_t globalUserId);

    const std::string& avatarImage() const { return _avatarImage; }

    // The multipart body of the picture: the opening lines, the bytes, the closing boundary.
    static std::string multipartBodyForImage(const std::string& imageData);

    // Without a body dictionary: the multipart body and its content type. With one (the
    // login of the first try): the JSON body of every request.
    void setRequestHTTPBodyHttpBody(net::Request& request,
                                    const std::optional<core::Dictionary>& httpBody) override;
    std::shared_ptr<ZVNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) override;
    // A ZVNUploadUserAvatarImageSuccessResponse.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;

private:
    const std::string _avatarImage;
};
