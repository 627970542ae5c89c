#pragma once
// A dispatch queue whose work waits until the test lets it go: what would run on a worker
// thread is held, so that the test sees what the main thread does meanwhile (a window that
// answers while a file is read), without betting on how long the work takes. Given the main
// queue as the place to let work go to, it holds answers on their way to the main thread (a
// web-service client's callbacks): to the application, a service that has not answered yet,
// while no worker stays busy and the manual clock moves as usual.
#include "core/DispatchQueue.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace testsupport {

class HeldQueue final : public core::DispatchQueue {
public:
    HeldQueue()
        : core::DispatchQueue("test.held") {}
    explicit HeldQueue(std::shared_ptr<core::DispatchQueue> letGoTo)
        : core::DispatchQueue("test.held")
        , _worker(std::move(letGoTo)) {}

    void async(std::function<void()> fn) override {
        std::lock_guard lock(_mutex);
        if (_holding)
            _held.push_back(std::move(fn));
        else
            _worker->async(std::move(fn));
    }
    bool isCurrent() const override { return _worker->isCurrent(); }

    size_t heldCount() const {
        std::lock_guard lock(_mutex);
        return _held.size();
    }
    // What was held goes to a worker thread (or where the queue lets go to) in its order; later
    // work goes there at once.
    void release() {
        std::lock_guard lock(_mutex);
        _holding = false;
        for (auto& fn : _held)
            _worker->async(std::move(fn));
        _held.clear();
    }
    // Holds the work given from now on again.
    void hold() {
        std::lock_guard lock(_mutex);
        _holding = true;
    }

private:
    mutable std::mutex _mutex;
    bool _holding = true;
    std::deque<std::function<void()>> _held;
    std::shared_ptr<core::DispatchQueue> _worker = core::DispatchQueue::createSerial("test.held.worker");
};

} // namespace testsupport
