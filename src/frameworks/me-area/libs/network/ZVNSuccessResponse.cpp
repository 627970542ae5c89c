/*
 * Holds the status and parsed body of an accepted call and renders both as text.
 */
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include "core/Format.h"

ZVNSuccessResponse::ZVNSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : _httpStatusCode(httpStatusCode)
    , _responseDictionary(std::move(responseDictionary)) {}

std::string ZVNSuccessResponse::description() const {
    // An absent dictionary prints as "(null)", which keeps it apart from a body that was an empty
    // object.
    if (!_responseDictionary)
        return core::format("http status code { %d } | dictionary { %@ }", _httpStatusCode, "(null)");
    return core::format("http status code { %d } | dictionary { %@ }", _httpStatusCode,
                        core::Value(*_responseDictionary));
}
