#pragma once
#include "net/Error.h"
#include "net/Request.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace core {
class DispatchQueue;
}

namespace net {

class DownloadTask;

// Every method is optional. Calls arrive on the task's callback queue, in this order:
// one response, data pieces, then exactly one of finish or failure (none after cancel).
class DownloadTaskDelegate {
public:
    virtual ~DownloadTaskDelegate() = default;
    // The final response's status, headers and announced length (-1: unknown). Any status
    // comes here; the delegate decides what a bad one means (and may cancel).
    virtual void downloadTaskDidReceiveResponse(DownloadTask&, const Response& /*head*/) {}
    // A piece of the body; the totals so far and the announced length.
    virtual void downloadTaskDidReceiveData(DownloadTask&, std::string_view /*piece*/,
                                            int64_t /*receivedBytes*/, int64_t /*expectedContentLength*/) {}
    virtual void downloadTaskDidFinish(DownloadTask&) {}
    virtual void downloadTaskDidFail(DownloadTask&, const Error&) {}
};

// A download streamed piece by piece (the body is never held whole), on a worker of the shared
// pool, reporting to a delegate on a callback queue (the main queue by default, so a
// main-thread caller can turn the run loop until the task is done). It may take as long as it
// needs while it keeps a lowest speed (kMinimumDownloadBytesPerSecond, see net/Request.h); a
// slower one fails with kErrorTimedOut.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
public:
    static std::shared_ptr<DownloadTask> create(Request request, std::weak_ptr<DownloadTaskDelegate> delegate,
                                                std::shared_ptr<core::DispatchQueue> callbackQueue = nullptr);
    ~DownloadTask(); // cancels

    void start();
    // No delegate call follows, also none already queued. Safe from any thread.
    void cancel();
    // True once the last delegate call has been made (or on cancel).
    bool isFinished() const;
    bool isCancelled() const;

    const Request& request() const { return _request; }
    // As delivered so far (callback-queue view).
    int64_t expectedContentLength() const;
    int64_t receivedBytes() const;
    // receivedBytes / expectedContentLength, none while the length is unknown.
    std::optional<double> progress() const;

    struct State;

private:
    DownloadTask(Request request, std::weak_ptr<DownloadTaskDelegate> delegate,
                 std::shared_ptr<core::DispatchQueue> callbackQueue);
    Request _request;
    std::weak_ptr<DownloadTaskDelegate> _delegate;
    std::shared_ptr<core::DispatchQueue> _callbackQueue;
    std::shared_ptr<State> _state;
};

} // namespace net
