#pragma once
// Internal to the store: pieces shared by the context and object sources.
#include "store/Context.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// Locks a context and its ancestors, children before parents (the one order every thread
// uses, so two chains never wait for each other in a circle).
class Context::ChainLock {
public:
    explicit ChainLock(const Context* context) {
        for (const Context* c = context; c; c = c->_parent.get()) {
            if (_count < _fixed.size()) {
                _fixed[_count++] = &c->_mutex;
            } else {
                _more.push_back(&c->_mutex);
            }
        }
        for (size_t i = 0; i < _count; ++i)
            _fixed[i]->lock();
        for (auto* m : _more)
            m->lock();
    }
    ~ChainLock() {
        for (auto it = _more.rbegin(); it != _more.rend(); ++it)
            (*it)->unlock();
        for (size_t i = _count; i > 0; --i)
            _fixed[i - 1]->unlock();
    }
    ChainLock(const ChainLock&) = delete;
    ChainLock& operator=(const ChainLock&) = delete;

private:
    std::array<std::recursive_mutex*, 6> _fixed{};
    size_t _count = 0;
    std::vector<std::recursive_mutex*> _more;
};

namespace detail {

inline constexpr std::string_view kObjectIdScheme = "x-store://";

std::string formatObjectId(const std::string& storeUuid, const EntityDescription& entity, int64_t pk);

struct ParsedObjectId {
    const EntityDescription* entity = nullptr;
    int64_t pk = 0;
};
// Accepts exactly the texts formatObjectId makes for this store and model.
std::optional<ParsedObjectId> parseObjectId(std::string_view text, const std::string& storeUuid,
                                            const Model& model);

// A main-queue context and its objects belong to the main thread (the thread that first asked
// for the main run loop). Development and sanitizer builds end the process, naming `what`, when
// one is used off it: its fetches, inserts, deletes and the values of its objects. A save, a
// rollback and the dropping of rolled-back changes are not checked: a worker's child context
// saves its chain through the main context on the worker (the per-class database does, so that
// a worker never waits for the main thread), and a child reads through its parent on its own
// thread.
void checkMainQueue(const Context& context, const char* what);
bool mainQueueChecksEnabled();

} // namespace detail
} // namespace store
