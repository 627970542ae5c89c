#pragma once
#include "core/Lock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace core {

// Once-only initialisation that is safe against concurrent first calls and against re-entry.
//
// std::call_once is neither here nor there when the function calls back into the same flag
// (it deadlocks, formally undefined); set-up code that asks for the thing it is setting up
// does exactly that. With Once, a call made from inside the running function (same thread)
// returns at once without running it again; calls from other threads wait until it has
// finished. When the function throws, nothing counts as done and the next call tries again.
class Once {
public:
    template <class Fn> void call(Fn&& fn) {
        if (_done.load(std::memory_order_acquire)) return;
        std::lock_guard guard(_lock);
        // Only the thread holding the lock can see _running set: it is a re-entrant call.
        if (_done.load(std::memory_order_relaxed) || _running) return;
        _running = true;
        struct Reset {
            bool& running;
            ~Reset() { running = false; }
        } reset{_running};
        std::forward<Fn>(fn)();
        _done.store(true, std::memory_order_release);
    }
    bool done() const { return _done.load(std::memory_order_acquire); }

private:
    std::atomic<bool> _done{false};
    Lock _lock;
    bool _running = false; // guarded by _lock
};

// The shared instance of class T: one per process, created on first use, never destroyed.
//
// Creation runs in two phases under classLock<T>(): make() builds the object, which is
// registered as the shared instance at once; then setUp() runs on it. A get() made from
// inside the set-up (same thread) therefore answers the instance being set up, not a
// deadlock and not a second instance; other threads wait until the set-up has finished.
// Classes keep their constructor private so that no second instance can come into being.
//
//     std::shared_ptr<Manager> Manager::shared() {
//         return core::SharedInstance<Manager>::get(
//             [] { return std::shared_ptr<Manager>(new Manager()); },
//             [](Manager& m) { m.init(); });  // init() may call Manager::shared()
//     }
//
// When make() answers null nothing is registered and get() answers null. When setUp()
// throws, the registration is undone and the exception passes on.
template <class T> class SharedInstance {
public:
    template <class Make, class SetUp> static std::shared_ptr<T> get(Make&& make, SetUp&& setUp) {
        Slot& s = slot();
        if (s.ready.load(std::memory_order_acquire)) return s.instance;
        std::lock_guard guard(classLock<T>());
        if (s.instance) return s.instance; // ready, or being set up by this very thread
        std::shared_ptr<T> instance = std::forward<Make>(make)();
        if (!instance) return nullptr;
        s.instance = instance;
        try {
            std::forward<SetUp>(setUp)(*instance);
        } catch (...) {
            s.instance.reset();
            throw;
        }
        s.ready.store(true, std::memory_order_release);
        return instance;
    }

    template <class Make> static std::shared_ptr<T> get(Make&& make) {
        return get(std::forward<Make>(make), [](T&) {});
    }

    // The instance when one is registered (possibly still being set up), else null.
    static std::shared_ptr<T> current() {
        Slot& s = slot();
        if (s.ready.load(std::memory_order_acquire)) return s.instance;
        std::lock_guard guard(classLock<T>());
        return s.instance;
    }

private:
    struct Slot {
        std::shared_ptr<T> instance; // written under classLock<T>(); fixed once ready
        std::atomic<bool> ready{false};
    };
    static Slot& slot() {
        static Slot* s = new Slot();
        return *s;
    }
};

} // namespace core
