#pragma once
// Internal to the net layer: one HTTP exchange over libcurl, shared by the synchronous
// requests and the streaming downloads.
#include "net/Error.h"
#include "net/Request.h"
#include "net/URLConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace net {

class TransferAccess {
public:
    // Registers the transfer's wake target with the token; false when already cancelled.
    static bool attach(CancelToken& token, void* target);
    static void detach(CancelToken& token);
};

struct TransferHandlers {
    // The final response's head (after redirects), once, before any body data.
    std::function<void(const Response& head)> onResponse;
    // A piece of the decoded body; return false to stop the transfer (reported as cancelled).
    std::function<bool(std::string_view piece)> onData;
};

// What bounds a transfer as a whole, besides the request's idle time-out (see
// kRequestLengthInTimeoutIntervals). Time counts from the start of the transfer, redirects
// included, on the same clock as the idle time: real time (see net/RequestLimits.h).
struct TransferBounds {
    // Seconds after which the transfer fails; 0: no deadline.
    double deadline = 0;
    // The bytes a second (sent and received) it must move on average over each window of
    // `window` seconds; 0: no lower bound.
    int64_t minimumBytesPerSecond = 0;
    double window = 0;

    // An answer held whole in memory: a deadline.
    static TransferBounds wholeAnswer(const Request& request);
    // A download streamed piece by piece: a lowest speed.
    static TransferBounds stream(const Request& request);
};

// The request's idle time-out in seconds (60 when it sets none that can be used), capped by
// RIZARE_REQUEST_TIMEOUT (see requestIdleTimeout).
double idleTimeout(const Request& request);

// Runs the request to its end on the calling thread. Returns the final status code, or the
// transport error. A transfer that overruns its bounds fails with kErrorTimedOut and one log
// line naming its address and the bound.
struct TransferOutcome {
    std::optional<Response> head; // status, headers, url, expected length
    std::optional<Error> error;
};
TransferOutcome runTransfer(const Request& request, CancelToken& cancel, TransferHandlers& handlers,
                            const TransferBounds& bounds);

// The request's address as a log line may name it: scheme, host, port and path, without any
// user name, password, query or fragment (they may carry a secret).
std::string addressForLog(std::string_view url);

} // namespace net
