#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace core::detail {

// The threads beneath dispatch and operation queues (internal to the core).
//
// It grows while tasks wait and no thread is free, up to a generous cap, because queue
// blocks may block (synchronous network requests, waiting for each other); a fixed small
// pool could deadlock. Threads stay once started and are never joined: the pool lives as
// long as the process.
class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(std::function<void()> task);
    // Waits (wall time, at most maxWait seconds) until no task is queued or running, or
    // until interrupted() says so; polled every millisecond. True when the pool is quiet.
    // The manual clock uses it so that time only moves once background work has settled.
    bool waitUntilQuiet(double maxWait, const std::function<bool()>& interrupted);
    // Threads started so far (tests check that a suite which uses them says so).
    size_t threadCount();

private:
    WorkerPool() = default;
    void workerMain();

    static constexpr size_t kMaxThreads = 64;
    std::mutex _mutex;
    std::condition_variable _cv;
    std::condition_variable _quiet;
    std::deque<std::function<void()>> _tasks;
    size_t _threads = 0;
    size_t _idle = 0;
    size_t _running = 0;
};

} // namespace core::detail
