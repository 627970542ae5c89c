#pragma once
#include "core/Error.h"

#include <memory>
#include <optional>
#include <string>

// The error domain of the network library; codes are HTTP statuses, 0 for the library's own
// refusals.
inline constexpr char ZVNetworkErrorDomain[] = "com.zelvor.zelvor";

// The one error record of every call.
class ZVNErrorResponse {
public:
    // httpStatusCode 0: no HTTP answer came (transport failure, cancellation) or the library
    // refused the call itself.
    ZVNErrorResponse(int httpStatusCode, std::optional<core::Error> error);

    // What the owner of a request gets when the engine ends it without an answer (everything
    // cancelled after a failure or a rejected login): status 0 and the transport layer's
    // cancellation error.
    static std::shared_ptr<ZVNErrorResponse> cancellation();
    // A call refused by the library before anything was sent (status 0, code 0 of
    // ZVNetworkErrorDomain).
    static std::shared_ptr<ZVNErrorResponse> refusal(const std::string& message);

    int httpStatusCode() const { return _httpStatusCode; }
    // The transport error, an error of ZVNetworkErrorDomain with the status as code, or none
    // (login and avatar requests).
    const std::optional<core::Error>& error() const { return _error; }
    // True for the end notice of cancellation().
    bool isCancellation() const;

    // "http status code { 402 } | error { com.zelvor.zelvor 402: ... }"
    std::string description() const;

private:
    int _httpStatusCode;
    std::optional<core::Error> _error;
};
