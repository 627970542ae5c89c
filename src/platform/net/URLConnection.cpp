#include "net/URLConnection.h"

#include "net/Transfer.h"

namespace net {

Result sendSynchronousRequest(const Request& request, const std::shared_ptr<CancelToken>& cancel) {
    auto token = cancel ? cancel : CancelToken::create();
    std::string body;
    TransferHandlers handlers;
    handlers.onData = [&body](std::string_view piece) {
        body.append(piece);
        return true;
    };
    TransferOutcome outcome = runTransfer(request, *token, handlers);
    Result result;
    if (outcome.error) {
        result.error = std::move(outcome.error);
    } else {
        result.response = std::move(outcome.head);
        result.response->body = std::move(body);
    }
    return result;
}

} // namespace net
