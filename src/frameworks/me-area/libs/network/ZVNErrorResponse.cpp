/*
 * Records how a call failed: a status, an optional error and a readable text made of both. The two
 * factories build the records for calls that ended without an HTTP answer, both with status 0, and
 * their error domains tell them apart.
 */
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"

#include "core/Format.h"
#include "net/Error.h"

ZVNErrorResponse::ZVNErrorResponse(int httpStatusCode, std::optional<core::Error> error)
    : _httpStatusCode(httpStatusCode)
    , _error(std::move(error)) {}

std::shared_ptr<ZVNErrorResponse> ZVNErrorResponse::cancellation() {
    net::Error cancelled = net::makeError(net::kErrorCancelled);
    return std::make_shared<ZVNErrorResponse>(
        0, core::Error{cancelled.domain, cancelled.code, cancelled.description, {}});
}

std::shared_ptr<ZVNErrorResponse> ZVNErrorResponse::refusal(const std::string& message) {
    return std::make_shared<ZVNErrorResponse>(0, core::Error{ZVNetworkErrorDomain, 0, message, {}});
}

bool ZVNErrorResponse::isCancellation() const {
    // Status 0 alone is not enough, as refusals and transport failures have it too; domain and
    // code decide.
    return _httpStatusCode == 0 && _error && _error->domain == net::kURLErrorDomain &&
           _error->code == net::kErrorCancelled;
}

std::string ZVNErrorResponse::description() const {
    return core::format("http status code { %d } | error { %@ }", _httpStatusCode,
                        _error ? _error->description() : std::string("(null)"));
}
