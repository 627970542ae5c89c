/*
 * Runs operations on the shared worker pool while holding the number in progress to a limit. An
 * added operation enters both ops and waiting; startMore() takes it from waiting, claims a slot
 * and submits it, and the hook installed there leads from the operation's end to finished(), which
 * frees the slot and calls startMore() again. The queue's mutex guards the lists and the running
 * count, and main() runs outside it, so an operation may add to or cancel its own queue.
 */
#include "core/OperationQueue.h"

#include "core/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace core {

// ---- Operation ----

void Operation::start() {
    if (_finished) return;
    bool wasExecuting = false;
    if (!_executing.compare_exchange_strong(wasExecuting, true)) return;
    if (_cancelled) {
        markFinished();
        return;
    }
    main();
    // An asynchronous operation may already have called finish() inside main(); if not, it stays
    // executing and keeps its slot.
    if (!isAsynchronous()) markFinished();
}

void Operation::finish() {
    if (_executing) markFinished();
}

void Operation::markFinished() {
    bool wasFinished = false;
    if (!_finished.compare_exchange_strong(wasFinished, true)) return;
    // Cleared after _finished is set, so addOperation(), which tests executing and then finished,
    // cannot take an ending operation for a fresh one.
    _executing = false;
    // Only the thread that won the exchange gets here, and the queue set the hook before start().
    auto hook = std::move(_onFinished);
    _onFinished = nullptr;
    if (hook) hook();
}

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void(Operation&)> block) {
    return std::shared_ptr<BlockOperation>(new BlockOperation(std::move(block)));
}

void BlockOperation::main() {
    if (_block) _block(*this);
}

// ---- OperationQueue ----

namespace {
thread_local const OperationQueue::Impl* tCurrentOperationQueue = nullptr;
}

struct OperationQueue::Impl : std::enable_shared_from_this<OperationQueue::Impl> {
    std::string name;
    mutable std::mutex mutex;
    std::condition_variable allFinished;
    int maxConcurrent = -1;
    // Not finished yet, in the order added (waiting and running).
    std::vector<std::shared_ptr<Operation>> ops;
    // Not started yet, in the order added.
    std::deque<std::shared_ptr<Operation>> waiting;
    int running = 0;

    int limitLocked() const {
        if (maxConcurrent > 0) return maxConcurrent;
        // hardware_concurrency() may answer 0 when the count is unknown; that becomes 2, while 8
        // cores give 8.
        return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    }

    void startMore() {
        std::vector<std::shared_ptr<Operation>> starting;
        {
            std::lock_guard lock(mutex);
            while (running < limitLocked() && !waiting.empty()) {
                auto op = std::move(waiting.front());
                waiting.pop_front();
                // Counted when the slot is claimed, not when a worker begins, so overlapping
                // startMore() calls cannot exceed the limit. With a limit of 2, one running and
                // three waiting, one is taken and two stay.
                ++running;
                // Holds the queue's internals until the operation finishes (an asynchronous
                // one may finish long after its worker task ended).
                op->_onFinished = [self = shared_from_this(), raw = op.get()] { self->finished(raw); };
                starting.push_back(std::move(op));
            }
        }
        for (auto& op : starting) {
            detail::WorkerPool::shared().submit([self = shared_from_this(), op] {
                const Impl* saved = tCurrentOperationQueue;
                tCurrentOperationQueue = self.get();
                op->start();
                tCurrentOperationQueue = saved;
            });
        }
    }

    void finished(const Operation* op) {
        // Declared outside the locked block so that an operation's destructor, which may call back
        // into the queue, runs after the mutex is released.
        std::shared_ptr<Operation> released;
        {
            std::lock_guard lock(mutex);
            --running;
            auto it = std::find_if(ops.begin(), ops.end(), [op](const auto& o) { return o.get() == op; });
            if (it != ops.end()) {
                released = std::move(*it);
                ops.erase(it);
            }
            if (ops.empty()) allFinished.notify_all();
        }
        startMore();
    }
};

OperationQueue::OperationQueue()
    : _impl(std::make_shared<Impl>()) {}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name) {
    std::shared_ptr<OperationQueue> q(new OperationQueue());
    q->_impl->name = std::move(name);
    return q;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->maxConcurrent = count > 0 ? count : -1;
    }
    // A raised limit can free slots at once. A lowered one stops nothing: going from 4 to 1 with
    // four running, the next starts after all four have ended.
    _impl->startMore();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->maxConcurrent;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    // An operation runs once, on one queue.
    if (!op || op->isExecuting() || op->isFinished()) return;
    {
        std::lock_guard lock(_impl->mutex);
        if (std::find(_impl->ops.begin(), _impl->ops.end(), op) != _impl->ops.end()) return;
        _impl->ops.push_back(op);
        _impl->waiting.push_back(std::move(op));
    }
    _impl->startMore();
}

std::shared_ptr<BlockOperation> OperationQueue::addOperationWithBlock(std::function<void()> block) {
    auto op = BlockOperation::create([block = std::move(block)](Operation&) {
        if (block) block();
    });
    addOperation(op);
    return op;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->ops;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->ops.size();
}

void OperationQueue::cancelAllOperations() {
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(_impl->mutex);
        for (auto& op : _impl->ops)
            op->cancel();
        // Waiting operations hold no slot and have no hook yet, so running is left alone. With A
        // running and B and C waiting, B and C leave both lists and A stays in ops until its hook
        // removes it.
        dropped.swap(_impl->waiting);
        std::erase_if(_impl->ops, [&](const auto& op) {
            return std::find(dropped.begin(), dropped.end(), op) != dropped.end();
        });
        // finished() is not called for dropped operations, so waiters are woken here when nothing
        // else is left.
        if (_impl->ops.empty()) _impl->allFinished.notify_all();
    }
    // Cancelled before starting: start() marks them finished without running them.
    for (auto& op : dropped)
        op->start();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(_impl->mutex);
    _impl->allFinished.wait(lock, [this] { return _impl->ops.empty(); });
}

bool OperationQueue::isCurrent() const {
    // The marker is set just around start(), so work that an asynchronous operation continues on
    // another thread does not count.
    return tCurrentOperationQueue == _impl.get();
}

const std::string& OperationQueue::name() const {
    return _impl->name;
}

} // namespace core
