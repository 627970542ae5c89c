/*
 * Uploads a picture as a multipart form. The base class gets no body dictionary, and that absence
 * is the signal setRequestHTTPBodyHttpBody uses to send the stored image; a request that does
 * bring a dictionary, such as the login, goes through the base class instead. The image is kept as
 * a member so the body can be built anew for each try.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadUserAvatarImage.h"

#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"

#include "core/Format.h"

ZVServerRequestUploadUserAvatarImage::ZVServerRequestUploadUserAvatarImage(std::string avatarImageAsData,
                                                                           int64_t globalUserId)
    : ZVServerOperation(core::format("/users/%lld/avatar", static_cast<long long>(globalUserId)), "POST",
                        std::nullopt)
    , _avatarImage(std::move(avatarImageAsData)) {
    setAlwaysPerformLoginFirst(true);
}

std::string ZVServerRequestUploadUserAvatarImage::multipartBodyForImage(const std::string& imageData) {
    std::string body;
    // The fixed text around the image is exactly 98 bytes with the six-character boundary: 10 + 48
    // + 26 + 2 before it and 12 after it. A different total costs at most a reallocation.
    body.reserve(imageData.size() + 98);
    body += "--";
    body += kBoundary;
    body += "\r\n";
    // The blank before the line end is part of the form the service was built against.
    body += "Content-Disposition: form-data; name=\"avatar\" \r\n";
    body += "Content-Type: image/jpeg\r\n";
    body += "\r\n";
    body += imageData;
    body += "\r\n--";
    body += kBoundary;
    body += "--";
    return body;
}

void ZVServerRequestUploadUserAvatarImage::setRequestHTTPBodyHttpBody(
    net::Request& request, const std::optional<core::Dictionary>& httpBody) {
    if (httpBody) {
        ZVServerOperation::setRequestHTTPBodyHttpBody(request, httpBody);
        return;
    }
    request.body = multipartBodyForImage(_avatarImage);
    // The header must name the same boundary as the body, or the receiver cannot find the parts.
    request.setHeader("content-type", core::format("multipart/form-data; boundary=%@", kBoundary));
}

std::shared_ptr<ZVNErrorResponse>
ZVServerRequestUploadUserAvatarImage::errorResponseForHTTPStatusCode(int httpStatusCode) {
    return std::make_shared<ZVNErrorResponse>(httpStatusCode, std::nullopt);
}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestUploadUserAvatarImage::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNUploadUserAvatarImageSuccessResponse>(httpStatusCode, dictionary);
}
