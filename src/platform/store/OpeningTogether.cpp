#include "store/OpeningTogether.h"

#include "store/Error.h"
#include "store/detail/ProcessHold.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace store {

namespace {

struct Noted {
    std::mutex mutex;
    bool active = false;
    std::vector<std::weak_ptr<PersistentStore>> stores;
};

Noted& noted() {
    static auto* instance = new Noted(); // outlives every store, whatever order statics end in
    return *instance;
}

bool stillHeld(const PersistentStore& store) {
    if (store.isOpen()) return false;
    const std::optional<core::Error> error = store.lastError();
    return error && storeErrorCode(*error) == ErrorCode::InUse;
}

} // namespace

OpeningTogether::OpeningTogether(double seconds)
    : _deadline(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(seconds, 0.0)))) {
    Noted& all = noted();
    std::lock_guard lock(all.mutex);
    all.active = true;
    all.stores.clear();
}

OpeningTogether::~OpeningTogether() {
    Noted& all = noted();
    std::lock_guard lock(all.mutex);
    all.active = false;
    all.stores.clear();
}

bool OpeningTogether::active() {
    Noted& all = noted();
    std::lock_guard lock(all.mutex);
    return all.active;
}

void OpeningTogether::noteHeld(const std::shared_ptr<PersistentStore>& store) {
    Noted& all = noted();
    std::lock_guard lock(all.mutex);
    if (!all.active) return;
    const bool known =
        std::any_of(all.stores.begin(), all.stores.end(),
                    [&](const std::weak_ptr<PersistentStore>& s) { return s.lock() == store; });
    if (!known) all.stores.push_back(store);
}

std::vector<std::shared_ptr<PersistentStore>> OpeningTogether::wait() {
    // Kept over the tries: a store that a try opens shares its watch's descriptor.
    std::map<std::string, std::unique_ptr<detail::ProcessHold::Watch>> watches;
    for (;;) {
        std::vector<std::weak_ptr<PersistentStore>> stores;
        {
            // Copied: an opening notes its store under the store's lock, which is taken below.
            Noted& all = noted();
            std::lock_guard lock(all.mutex);
            stores = all.stores;
        }
        std::vector<std::shared_ptr<PersistentStore>> held;
        for (const auto& weak : stores)
            if (auto store = weak.lock(); store && stillHeld(*store)) held.push_back(std::move(store));
        if (held.empty()) return held;
        // Past the deadline each is tried once more, so that its error names who holds it now:
        // every program, from one look at all of them for all the stores.
        const bool over = std::chrono::steady_clock::now() >= _deadline;
        std::optional<detail::ProcessHold::Survey> survey;
        if (over) {
            std::vector<std::string> paths;
            for (const auto& store : held)
                paths.push_back(store->path());
            survey.emplace(paths);
        }
        std::vector<std::shared_ptr<PersistentStore>> still;
        for (const auto& store : held) {
            auto& watch = watches[store->path()];
            if (!watch) watch = std::make_unique<detail::ProcessHold::Watch>(store->path());
            if (over || !watch->othersHold()) store->open();
            if (stillHeld(*store)) still.push_back(store);
        }
        if (still.empty() || over) return still;
        // Nothing is to be opened any more (the run ends): no further try either.
        if (!PersistentStore::waitGoesOn()) return still;
        const auto left = _deadline - std::chrono::steady_clock::now();
        if (left > std::chrono::steady_clock::duration::zero())
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, detail::ProcessHold::kLookAgain));
    }
}

} // namespace store
