/*
 * Runs submitted tasks on detached threads that share one queue. submit() adds a task and may
 * start a thread; workerMain() takes tasks in order and keeps the counts, guarded by _mutex, on
 * which submit() and waitUntilQuiet() decide.
 */
#include "core/WorkerPool.h"

#include "core/ThreadPreparation.h"

#include <chrono>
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
        // Matches the ++_idle made by submit() for a new thread, or the one at the end of the last
        // round.
        --_idle;
        ++_running;
        auto task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        prepareCurrentThread();
        task();
        // Destroys the captures while the lock is free, as their destructors may submit work, and
        // before the task stops counting as running.
        task = nullptr;
        lock.lock();
        --_running;
        ++_idle;
        if (_running == 0 && _tasks.empty()) _quiet.notify_all();
    }
}

size_t WorkerPool::threadCount() {
    std::lock_guard lock(_mutex);
    return _threads;
}

bool WorkerPool::waitUntilQuiet(double maxWait, const std::function<bool()>& interrupted) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWait);
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_running == 0 && _tasks.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Unlocked so that interrupted() may use the pool.
        lock.unlock();
        bool stop = interrupted && interrupted();
        lock.lock();
        if (stop) return _running == 0 && _tasks.empty();
        _quiet.wait_for(lock, std::chrono::milliseconds(1));
    }
}

} // namespace core::detail
