#include "core/WorkerPool.h"

#include <thread>

namespace core::detail {

WorkerPool& WorkerPool::shared() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

void WorkerPool::submit(std::function<void()> task) {
    bool spawn = false;
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(std::move(task));
        if (_tasks.size() > _idle && _threads < kMaxThreads) {
            // The new thread counts as free from now on, so a burst of submissions does not
            // start a thread each.
            ++_threads;
            ++_idle;
            spawn = true;
        }
        _cv.notify_one();
    }
    if (spawn) std::thread(&WorkerPool::workerMain, this).detach();
}

void WorkerPool::workerMain() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _cv.wait(lock, [this] { return !_tasks.empty(); });
        --_idle;
        auto task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        ++_idle;
    }
}

} // namespace core::detail
