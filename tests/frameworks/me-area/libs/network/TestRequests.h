#pragma once
// Request classes and a callback queue that let tests hold the engine at a chosen moment.
#include "frameworks/me-area/libs/network/requests/ZVServerRequestResetPassword.h"
#include "support/Wait.h"

#include "core/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace network_test {

// A gate that a worker waits at until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    void waitUntilOpen() {
        std::unique_lock lock(_mutex);
        _cv.wait(lock, [&] { return _open; });
    }
    void arrive() {
        {
            std::lock_guard lock(_mutex);
            _arrived = true;
        }
        _cv.notify_all();
    }
    bool waitForArrival() {
        std::unique_lock lock(_mutex);
        return _cv.wait_for(lock, std::chrono::duration<double>(testsupport::kWaitBound),
                            [&] { return _arrived; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
    bool _arrived = false;
};

// Occupies the engine's queue until its gate opens: what is queued behind it waits. Sends
// nothing and delivers nothing.
class BlockingRequest : public ZVServerOperation {
public:
    explicit BlockingRequest(std::shared_ptr<Gate> gate)
        : _gate(std::move(gate)) {}

protected:
    void main() override {
        _gate->arrive();
        _gate->waitUntilOpen();
    }

private:
    std::shared_ptr<Gate> _gate;
};

// A password reset that stays on the engine's queue after its road has ended (its outcome
// is already on the way) until its gate opens.
class LingeringRequest : public ZVServerRequestResetPassword {
public:
    LingeringRequest(const std::string& email, std::shared_ptr<Gate> gate)
        : ZVServerRequestResetPassword(email)
        , _gate(std::move(gate)) {}

protected:
    void main() override {
        ZVServerRequestResetPassword::main();
        _gate->arrive();
        _gate->waitUntilOpen();
    }

private:
    std::shared_ptr<Gate> _gate;
};

// A password reset that logs in before its first try.
class LoginFirstRequest : public ZVServerRequestResetPassword {
public:
    explicit LoginFirstRequest(const std::string& email)
        : ZVServerRequestResetPassword(email) {
        setAlwaysPerformLoginFirst(true);
    }
};

// A callback queue that keeps its blocks until the test runs them (on the test's thread).
class HeldQueue : public core::DispatchQueue {
public:
    HeldQueue()
        : core::DispatchQueue("held") {}

    void async(std::function<void()> fn) override {
        {
            std::lock_guard lock(_mutex);
            _blocks.push_back(std::move(fn));
        }
        _cv.notify_all();
    }
    bool isCurrent() const override { return _running; }

    bool waitForBlocks(size_t count) {
        std::unique_lock lock(_mutex);
        return _cv.wait_for(lock, std::chrono::duration<double>(testsupport::kWaitBound),
                            [&] { return _blocks.size() >= count; });
    }
    size_t size() const {
        std::lock_guard lock(_mutex);
        return _blocks.size();
    }
    // Runs what is held, also what those blocks queue.
    void runAll() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(_mutex);
                if (_blocks.empty()) return;
                fn = std::move(_blocks.front());
                _blocks.pop_front();
            }
            _running = true;
            fn();
            _running = false;
        }
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<std::function<void()>> _blocks;
    std::atomic<bool> _running{false};
};

} // namespace network_test
