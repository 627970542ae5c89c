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

// Runs the request to its end on the calling thread. Returns the final status code, or the
// transport error.
struct TransferOutcome {
    std::optional<Response> head; // status, headers, url, expected length
    std::optional<Error> error;
};
TransferOutcome runTransfer(const Request& request, CancelToken& cancel, TransferHandlers& handlers);

} // namespace net
