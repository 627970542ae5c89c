/*
 * Runs a network transfer on a worker of the global queue and replays its progress as delegate
 * calls on a callback queue. start() hands the worker a shared State; the transfer's handlers turn
 * the response head, the body pieces and the outcome into blocks on the callback queue. Those
 * blocks update the totals the getters read, so the getters show what has been delivered rather
 * than what has come off the network. State also carries the cancel token and the count of
 * undelivered bytes, which holds the worker back when the receiver is slow.
 */
#include "net/DownloadTask.h"

#include "net/Transfer.h"

#include "core/DispatchQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace net {

namespace {
// Body bytes handed to the callback queue but not yet delivered; past this the worker waits,
// so a slow receiver does not make memory grow with the file.
constexpr int64_t kMaxUndeliveredBytes = 4 * 1024 * 1024;
} // namespace

// The mutex guards only undelivered; the atomics are read and written without it.
struct DownloadTask::State {
    std::shared_ptr<CancelToken> cancel = CancelToken::create();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int64_t> expected{-1};
    std::atomic<int64_t> received{0};

    std::mutex mutex;
    std::condition_variable drained;
    int64_t undelivered = 0;

    void delivered(int64_t bytes) {
        std::lock_guard lock(mutex);
        undelivered -= bytes;
        drained.notify_all();
    }
    // The cancel flag is set outside the mutex. Taking the mutex here keeps the notification from
    // falling between the worker's check of that flag and its going to sleep, which would leave it
    // waiting.
    void wake() {
        std::lock_guard lock(mutex);
        drained.notify_all();
    }
};

DownloadTask::DownloadTask(Request request, std::weak_ptr<DownloadTaskDelegate> delegate,
                           std::shared_ptr<core::DispatchQueue> callbackQueue)
    : _request(std::move(request))
    , _delegate(std::move(delegate))
    , _callbackQueue(callbackQueue ? std::move(callbackQueue) : core::DispatchQueue::main())
    , _state(std::make_shared<State>()) {}

std::shared_ptr<DownloadTask> DownloadTask::create(Request request,
                                                   std::weak_ptr<DownloadTaskDelegate> delegate,
                                                   std::shared_ptr<core::DispatchQueue> callbackQueue) {
    return std::shared_ptr<DownloadTask>(
        new DownloadTask(std::move(request), std::move(delegate), std::move(callbackQueue)));
}

DownloadTask::~DownloadTask() {
    _state->cancel->cancel();
    _state->wake();
}

void DownloadTask::start() {
    // A task runs once: a second start(), even after the end, does nothing.
    if (_state->started.exchange(true)) return;
    // The worker holds the shared state, never the task: dropping the task cancels it.
    auto state = _state;
    auto queue = _callbackQueue;
    std::weak_ptr<DownloadTask> weak = weak_from_this();
    std::weak_ptr<DownloadTaskDelegate> delegate = _delegate;
    Request request = _request;

    // Runs fn with the live task and delegate on the callback queue, unless cancelled by then.
    auto deliver = [state, queue, weak, delegate](auto fn) {
        queue->async([state, weak, delegate, fn = std::move(fn)]() mutable {
            auto task = weak.lock();
            // Checked when the block runs, not when it is queued, so a cancel also silences blocks
            // already waiting. The locked pointer keeps the task alive through the delegate call.
            if (!task || state->cancel->isCancelled()) return;
            fn(*task, delegate.lock());
        });
    };

    // A worker of the shared pool, not a thread of its own: waiting for quiet workers (the
    // manual clock, tests ending) then covers the transfer and what it still queues.
    core::DispatchQueue::global()->async([state, request, deliver]() mutable {
        TransferHandlers handlers;
        handlers.onResponse = [&](const Response& head) {
            deliver([head, state](DownloadTask& task, std::shared_ptr<DownloadTaskDelegate> d) {
                state->expected = head.expectedContentLength;
                if (d) d->downloadTaskDidReceiveResponse(task, head);
            });
        };
        handlers.onData = [&](std::string_view piece) {
            int64_t size = static_cast<int64_t>(piece.size());
            {
                std::unique_lock lock(state->mutex);
                state->drained.wait(lock, [&] {
                    // The limit is tested before the piece is added, so the count can pass it by
                    // one piece: at 4194303 undelivered bytes a piece of 16384 still goes in,
                    // making 4210687. After a cancel the dropped blocks no longer lower the count,
                    // so the wait must end on the token too.
                    return state->undelivered < kMaxUndeliveredBytes || state->cancel->isCancelled();
                });
                if (state->cancel->isCancelled()) return false;
                state->undelivered += size;
            }
            // The piece is only a view, and the block runs later: it needs its own copy of the
            // bytes.
            deliver([data = std::string(piece), state, size](DownloadTask& task,
                                                             std::shared_ptr<DownloadTaskDelegate> d) {
                // Given back before the delegate runs, so the worker can queue more while this
                // piece is being handled.
                state->delivered(size);
                int64_t total = state->received += size;
                if (d) d->downloadTaskDidReceiveData(task, data, total, state->expected);
            });
            return true;
        };
        TransferOutcome outcome =
            runTransfer(request, *state->cancel, handlers, TransferBounds::stream(request));
        if (outcome.error) {
            if (outcome.error->code == kErrorCancelled && state->cancel->isCancelled()) return;
            deliver(
                [error = *outcome.error, state](DownloadTask& task, std::shared_ptr<DownloadTaskDelegate> d) {
                    // Set before the call, so the delegate already sees isFinished() true inside
                    // it.
                    state->finished = true;
                    if (d) d->downloadTaskDidFail(task, error);
                });
        } else {
            deliver([state](DownloadTask& task, std::shared_ptr<DownloadTaskDelegate> d) {
                state->finished = true;
                if (d) d->downloadTaskDidFinish(task);
            });
        }
    });
}

void DownloadTask::cancel() {
    _state->cancel->cancel();
    // Set here because the final block, which would otherwise set it, is dropped once the token is
    // cancelled.
    _state->finished = true;
    _state->wake();
}

bool DownloadTask::isFinished() const {
    return _state->finished;
}
bool DownloadTask::isCancelled() const {
    return _state->cancel->isCancelled();
}
int64_t DownloadTask::expectedContentLength() const {
    return _state->expected;
}
int64_t DownloadTask::receivedBytes() const {
    return _state->received;
}

std::optional<double> DownloadTask::progress() const {
    int64_t expected = _state->expected;
    // Covers -1 (no response delivered yet, or length unknown) and a length of 0, which would
    // divide by zero. 300 bytes of 1200 give 0.25.
    if (expected <= 0) return std::nullopt;
    return static_cast<double>(_state->received) / static_cast<double>(expected);
}

} // namespace net
