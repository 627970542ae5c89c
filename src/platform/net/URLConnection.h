#pragma once
#include "net/Error.h"
#include "net/Request.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace net {

// Cancels a request from any thread; the request then fails with kErrorCancelled.
class CancelToken {
public:
    static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }
    void cancel();
    bool isCancelled() const;

private:
    friend class TransferAccess;
    mutable std::mutex _mutex;
    bool _cancelled = false;
    void* _wakeTarget = nullptr; // the transfer in flight, woken on cancel
};

// Either an HTTP response (any status) or a transport error.
struct Result {
    std::optional<Response> response;
    std::optional<Error> error;
    bool hasResponse() const { return response.has_value(); }
};

// Sends a request and waits for the whole answer. For worker threads: it blocks the caller.
// Redirects are followed as the request's policy allows (never from https to http), TLS peers
// verified, gzip/deflate bodies decoded. A 401 answer that carries an authentication challenge
// fails with kErrorUserCancelledAuthentication, as no credentials are ever offered. A body that
// unpacks to more than the request's maximumBodyBytes fails with kErrorDataLengthExceedsMaximum,
// an answer still incomplete kRequestLengthInTimeoutIntervals time-out intervals after the start
// with kErrorTimedOut; either is logged once with the request's address.
Result sendSynchronousRequest(const Request& request, const std::shared_ptr<CancelToken>& cancel = nullptr);

// The application is ending: every request and download still on its way is cut, each with
// one log line that names its address and says so (as a time limit's line does), and this
// waits until each one has said it, `within` at most. A transfer begun after it fails at once
// with kErrorCancelled, before anything is sent. For the process's end only: it is not undone.
void endTransfersInFlight(std::chrono::steady_clock::duration within);

// Tests: TLS peers are verified against this certificate authority (PEM) alone from now on,
// as the loopback HTTPS fakes sign their own certificates; empty: the system's authorities.
void setTrustedCertificateAuthorityForTesting(std::string pem);

} // namespace net
