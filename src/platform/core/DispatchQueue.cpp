#include "core/DispatchQueue.h"

#include "core/RunLoop.h"
#include "core/WorkerPool.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace core {

namespace {

// The queue whose block the calling thread is running (identity token, or null).
thread_local const void* tCurrentQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const void* queue)
        : _saved(tCurrentQueue) {
        tCurrentQueue = queue;
    }
    ~CurrentQueueScope() { tCurrentQueue = _saved; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
    const void* _saved;
};

// One block at a time, first in first out, on the worker pool. The state outlives the queue
// object while blocks are pending (the pool task holds it), so dropping the last reference
// to a queue does not drop its blocks.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label)
        : DispatchQueue(std::move(label)) {}

    void async(std::function<void()> fn) override {
        bool schedule = false;
        {
            std::lock_guard lock(_state->mutex);
            _state->blocks.push_back(std::move(fn));
            if (!_state->draining) {
                _state->draining = true;
                schedule = true;
            }
        }
        if (schedule) detail::WorkerPool::shared().submit([st = _state] { st->drain(); });
    }

    bool isCurrent() const override { return tCurrentQueue == _state.get(); }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> blocks;
        bool draining = false;

        void drain() {
            CurrentQueueScope scope(this);
            for (;;) {
                std::function<void()> fn;
                {
                    std::lock_guard lock(mutex);
                    if (blocks.empty()) {
                        draining = false;
                        return;
                    }
                    fn = std::move(blocks.front());
                    blocks.pop_front();
                }
                if (fn) fn();
            }
        }
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// Blocks side by side on the worker pool.
class ConcurrentQueue final : public DispatchQueue {
public:
    explicit ConcurrentQueue(std::string label)
        : DispatchQueue(std::move(label)) {}

    void async(std::function<void()> fn) override {
        detail::WorkerPool::shared().submit([token = _token, fn = std::move(fn)] {
            CurrentQueueScope scope(token.get());
            if (fn) fn();
        });
    }

    bool isCurrent() const override { return tCurrentQueue == _token.get(); }

private:
    // Identity that stays unique while any of the queue's blocks still runs.
    std::shared_ptr<char> _token = std::make_shared<char>();
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue()
        : DispatchQueue("main") {}
    void async(std::function<void()> fn) override { RunLoop::main().async(std::move(fn)); }
    bool isCurrent() const override { return RunLoop::isMainThread(); }
};

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    return std::make_shared<SerialQueue>(std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::createConcurrent(std::string label) {
    return std::make_shared<ConcurrentQueue>(std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Never destroyed, like the main run loop it feeds.
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority) {
    // All priorities share the one worker pool; they differ in name only.
    static auto* queues = new std::array<std::shared_ptr<DispatchQueue>, 4>{
        std::make_shared<ConcurrentQueue>("global.high"), std::make_shared<ConcurrentQueue>("global.default"),
        std::make_shared<ConcurrentQueue>("global.low"),
        std::make_shared<ConcurrentQueue>("global.background")};
    return (*queues)[static_cast<size_t>(priority)];
}

void DispatchQueue::after(double seconds, std::function<void()> fn) {
    RunLoop::main().after(seconds, [self = shared_from_this(), fn = std::move(fn)] { self->async(fn); });
}

void DispatchQueue::sync(std::function<void()> fn) {
    // Waiting on our own queue would never return; run in place instead.
    if (isCurrent()) {
        if (fn) fn();
        return;
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    async([&] {
        if (fn) fn();
        // Notify under the lock: the waiter's stack (mutex, cv) is gone once it sees done.
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
}

void runOnMain(std::function<void()> fn) {
    if (RunLoop::isMainThread()) {
        if (fn) fn();
    } else {
        RunLoop::main().async(std::move(fn));
    }
}

} // namespace core
