#pragma once
#include "core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {

inline constexpr char kUserObjectKey[] = "userObject";

struct Notification {
    std::string name;
    // The sender, by identity. Valid while a synchronous post delivers; a poster that posts
    // asynchronously keeps the sender alive itself (or posts no object).
    const void* object = nullptr;
    Dictionary userInfo;

    template <class T> T* objectAs() const { return static_cast<T*>(const_cast<void*>(object)); }
    // userInfo["userObject"].
    const Value& userObject() const;
};

class NotificationCenter;

// Keeps an observation alive; destroying or resetting it removes the observer.
class Observation {
public:
    Observation() = default;
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();
    void reset();
    explicit operator bool() const { return _id != 0; }

private:
    friend class NotificationCenter;
    Observation(std::weak_ptr<NotificationCenter> center, uint64_t id)
        : _center(std::move(center))
        , _id(id) {}
    std::weak_ptr<NotificationCenter> _center;
    uint64_t _id = 0;
};

// Synchronous notifications: post() calls every matching observer on the posting thread,
// in registration order, before it returns. An observer removed during a delivery is not
// called afterwards; one added during a delivery is not called for that post. Removing an
// observer (by token or owner) waits for its handler's calls running on other threads, so a
// handler must not wait for the thread that removes it.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    static std::shared_ptr<NotificationCenter> create();

    // name empty: every name; object null: every sender. owner (optional) lets
    // removeObserver(owner) drop all of an owner's observations at once.
    [[nodiscard]] Observation addObserver(const std::string& name, const void* object, Handler handler,
                                          const void* owner = nullptr);
    // Same, without a token: lives until removeObserver(owner).
    void addObserverForOwner(const void* owner, const std::string& name, const void* object, Handler handler);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name, const void* object = nullptr);

    void post(const std::string& name, const void* object = nullptr, Dictionary userInfo = {});
    void post(const Notification& n);
    // Posts on the main thread later (from any thread).
    void postOnMain(Notification n);

    struct Impl;
    NotificationCenter();
    ~NotificationCenter();

private:
    friend class Observation;
    void removeById(uint64_t id);
    std::unique_ptr<Impl> _impl;
};

} // namespace core
