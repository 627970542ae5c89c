#include "core/NotificationCenter.h"

#include "core/RunLoop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace core {

const Value& Notification::userObject() const {
    static const Value none;
    auto it = userInfo.find(kUserObjectKey);
    return it == userInfo.end() ? none : it->second;
}

// ---- Observation ----

Observation::Observation(Observation&& other) noexcept
    : _center(std::move(other._center))
    , _id(std::exchange(other._id, 0)) {}

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        reset();
        _center = std::move(other._center);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

Observation::~Observation() {
    reset();
}

void Observation::reset() {
    uint64_t id = std::exchange(_id, 0);
    auto center = _center.lock();
    _center.reset();
    if (id != 0 && center) center->removeById(id);
}

// ---- NotificationCenter ----

struct NotificationCenter::Impl {
    struct Entry {
        uint64_t id;
        std::string name;
        const void* object;
        const void* owner;
        Handler handler;

        // A delivery checks `active` and notes its thread in `running` under callMutex before it
        // calls the handler; a removal clears `active` and then waits until no other thread is
        // inside the handler. So once a removal returns, the handler neither runs nor starts,
        // and an observer that captured `this` may go away whichever thread posts.
        std::mutex callMutex;
        std::condition_variable callEnded;
        bool active = true;
        std::vector<std::thread::id> running;

        bool enter() {
            std::lock_guard lock(callMutex);
            if (!active) return false;
            running.push_back(std::this_thread::get_id());
            return true;
        }
        void leave() {
            {
                std::lock_guard lock(callMutex);
                running.erase(std::find(running.begin(), running.end(), std::this_thread::get_id()));
            }
            callEnded.notify_all();
        }
        // A handler that removes its own observer is running on this thread: that call is not
        // waited for (it could never end), calls on other threads are.
        void deactivateAndWait() {
            std::unique_lock lock(callMutex);
            active = false;
            const auto self = std::this_thread::get_id();
            callEnded.wait(lock, [&] {
                return std::all_of(running.begin(), running.end(), [&](auto id) { return id == self; });
            });
        }
    };

    std::mutex mutex;
    uint64_t nextId = 1;
    // Registration order.
    std::vector<std::shared_ptr<Entry>> entries;

    // Takes the matching entries out of the list and waits for their calls running on other
    // threads (outside the list's lock, so that those handlers may add and remove observers
    // meanwhile). The caller lets the entries go after that, as destroying a handler may run
    // code that comes back here.
    template <class Match> std::vector<std::shared_ptr<Entry>> removeIf(Match match) {
        std::vector<std::shared_ptr<Entry>> removed;
        {
            std::lock_guard lock(mutex);
            std::erase_if(entries, [&](std::shared_ptr<Entry>& e) {
                if (!match(*e)) return false;
                removed.push_back(std::move(e));
                return true;
            });
        }
        for (const auto& e : removed)
            e->deactivateAndWait();
        return removed;
    }
};

NotificationCenter::NotificationCenter()
    : _impl(std::make_unique<Impl>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed and posts made while statics are torn down.
    static auto* center = new std::shared_ptr<NotificationCenter>(create());
    return **center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::create() {
    return std::make_shared<NotificationCenter>();
}

Observation NotificationCenter::addObserver(const std::string& name, const void* object, Handler handler,
                                            const void* owner) {
    auto entry = std::make_shared<Impl::Entry>();
    entry->name = name;
    entry->object = object;
    entry->owner = owner;
    entry->handler = std::move(handler);
    uint64_t id;
    {
        std::lock_guard lock(_impl->mutex);
        id = entry->id = _impl->nextId++;
        _impl->entries.push_back(std::move(entry));
    }
    return Observation(weak_from_this(), id);
}

void NotificationCenter::addObserverForOwner(const void* owner, const std::string& name, const void* object,
                                             Handler handler) {
    auto token = addObserver(name, object, std::move(handler), owner);
    // Detach the token: the observation now lives until removeObserver(owner).
    token._id = 0;
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    auto removed = _impl->removeIf([owner](const Impl::Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name, const void* object) {
    if (!owner) return;
    auto removed = _impl->removeIf([&](const Impl::Entry& e) {
        return e.owner == owner && (name.empty() || e.name == name) && (!object || e.object == object);
    });
}

void NotificationCenter::removeById(uint64_t id) {
    auto removed = _impl->removeIf([id](const Impl::Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const std::string& name, const void* object, Dictionary userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& n) {
    // The observers registered now, in order; each is re-checked just before its call.
    std::vector<std::shared_ptr<Impl::Entry>> targets;
    {
        std::lock_guard lock(_impl->mutex);
        for (auto& e : _impl->entries) {
            if ((e->name.empty() || e->name == n.name) && (!e->object || e->object == n.object)) {
                targets.push_back(e);
            }
        }
    }
    for (auto& e : targets) {
        if (!e->handler || !e->enter()) continue;
        struct Leave {
            Impl::Entry& entry;
            ~Leave() { entry.leave(); }
        } leave{*e};
        e->handler(n);
    }
}

void NotificationCenter::postOnMain(Notification n) {
    RunLoop::main().async([weak = weak_from_this(), n = std::move(n)] {
        if (auto self = weak.lock()) self->post(n);
    });
}

} // namespace core
