/*
 * Joins pages of a ranked list into one run of slots and finds a slot by its distance from the
 * first cached entry number. That lookup is right only while the slots are consecutive and
 * ascending. Merging compares just the first and last numbers of a page and relies on the page for
 * the order in between. A merge ends by refreshing the bounds that the lookup subtracts.
 */
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardCache.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"

ZVNLeaderboardCache::ZVNLeaderboardCache(size_t capacity)
    : _capacity(capacity) {}

void ZVNLeaderboardCache::cache(const ZVNLeaderboardExcerpt& excerpt) {
    const ZVNLeaderboardSlots& page = excerpt.requestedSlots();
    if (page.empty()) return;
    _totalNumberOfEntries = excerpt.totalEntries();

    // Entry numbers are compared wide: a service's INT32_MAX plus one must not wrap.
    const int64_t pageFirst = page.front()->entryNumber();
    const int64_t pageLast = page.back()->entryNumber();
    if (_cachedSlots.empty()) {
        _cachedSlots = page;
    } else {
        const int64_t cachedFirst = _cachedSlots.front()->entryNumber();
        const int64_t cachedLast = _cachedSlots.back()->entryNumber();
        if (cachedLast < pageFirst) {
            if (pageFirst == cachedLast + 1) {
                _cachedSlots.insert(_cachedSlots.end(), page.begin(), page.end());
                if (_cachedSlots.size() > _capacity) {
                    // With capacity 100, a window 1...100 joined by 101...120 loses its first 20
                    // slots and becomes 21...120.
                    _cachedSlots.erase(_cachedSlots.begin(),
                                       _cachedSlots.begin() +
                                           static_cast<ptrdiff_t>(_cachedSlots.size() - _capacity));
                }
            } else {
                _cachedSlots = page;
            }
        } else if (pageLast < cachedFirst && cachedFirst == pageLast + 1) {
            _cachedSlots.insert(_cachedSlots.begin(), page.begin(), page.end());
            // Here the end goes instead: 51...150 joined by 1...50 keeps 1...100 at capacity 100.
            if (_cachedSlots.size() > _capacity) _cachedSlots.resize(_capacity);
        } else {
            // Overlapping pages land here too, so no entry is held twice: 50...99 replaces 1...50.
            _cachedSlots = page;
        }
    }
    updateBounds();
}

std::shared_ptr<ZVNLeaderboardSlot> ZVNLeaderboardCache::slotAtEntryNumber(int32_t entryNumber) const {
    if (entryNumber < 1 || entryNumber > _totalNumberOfEntries) return nullptr;
    // In a window starting at 21, entry 25 has index 4.
    const int64_t index = static_cast<int64_t>(entryNumber) - _minEntryNumber;
    if (index < 0 || index >= static_cast<int64_t>(_cachedSlots.size())) return nullptr;
    return _cachedSlots[static_cast<size_t>(index)];
}

void ZVNLeaderboardCache::clear() {
    _cachedSlots.clear();
    _minEntryNumber = 0;
    _maxEntryNumber = 0;
    _totalNumberOfEntries = 0;
}

void ZVNLeaderboardCache::updateBounds() {
    _minEntryNumber = _cachedSlots.empty() ? 0 : _cachedSlots.front()->entryNumber();
    _maxEntryNumber = _cachedSlots.empty() ? 0 : _cachedSlots.back()->entryNumber();
}
