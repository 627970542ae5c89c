#pragma once
#include <mutex>
#include <utility>

namespace core {

// A recursive lock: the monitor of one object, as code written for the phone platform
// expects it. The thread that holds it may take it again, so a locked method may call
// another method that locks the same object. Use it with std::lock_guard, std::unique_lock
// or std::scoped_lock, or with synchronized() below.
class Lock {
public:
    void lock() { _mutex.lock(); }
    void unlock() { _mutex.unlock(); }
    bool try_lock() { return _mutex.try_lock(); }

private:
    std::recursive_mutex _mutex;
};

// The lock of a class, one per type: for class-wide sections such as the creation of a
// shared instance. Never destroyed, so it stays usable while the process exits.
template <class T> Lock& classLock() {
    static Lock* lock = new Lock();
    return *lock;
}

// Runs fn while holding lock and returns what fn returns.
template <class Fn> decltype(auto) synchronized(Lock& lock, Fn&& fn) {
    std::lock_guard guard(lock);
    return std::forward<Fn>(fn)();
}

} // namespace core
