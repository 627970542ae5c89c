#include "net/URLConnection.h"

#include "net/Transfer.h"

#include "core/Log.h"

#include <string>

namespace net {

Result sendSynchronousRequest(const Request& request, const std::shared_ptr<CancelToken>& cancel) {
    auto token = cancel ? cancel : CancelToken::create();
    std::string body;
    bool tooLarge = false;
    TransferHandlers handlers;
    handlers.onData = [&body, &tooLarge, limit = request.maximumBodyBytes](std::string_view piece) {
        // Counted as the pieces unpack: the transfer stops at the limit, before the memory of
        // an answer that would inflate without end is asked for.
        if (static_cast<int64_t>(piece.size()) > limit - static_cast<int64_t>(body.size())) {
            tooLarge = true;
            return false;
        }
        body.append(piece);
        return true;
    };
    TransferOutcome outcome = runTransfer(request, *token, handlers, TransferBounds::wholeAnswer(request));
    Result result;
    if (tooLarge) {
        Error error = makeError(kErrorDataLengthExceedsMaximum);
        error.description = "The answer is larger than the " + std::to_string(request.maximumBodyBytes) +
                            " bytes this request takes.";
        error.afterSending = true;
        // Said here, where it happens: the callers report a failed request without its reason.
        core::logWarning("net", "%@: %@", addressForLog(request.url), error.description);
        result.error = std::move(error);
    } else if (outcome.error) {
        result.error = std::move(outcome.error);
    } else {
        result.response = std::move(outcome.head);
        result.response->body = std::move(body);
    }
    return result;
}

} // namespace net
