#pragma once
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include <cstddef>
#include <cstdint>

class ZVNLeaderboardExcerpt;

// A window of consecutive slots of one ranked list, joined from successive excerpts while
// the user scrolls. A page that touches the window extends it (up to `capacity` slots, the
// far end giving way); any other page replaces it. Not locked: its owner uses it from one
// thread at a time.
class ZVNLeaderboardCache {
public:
    static constexpr size_t kDefaultCapacity = 1000;

    ZVNLeaderboardCache()
        : ZVNLeaderboardCache(kDefaultCapacity) {}
    explicit ZVNLeaderboardCache(size_t capacity);

    // Merges an excerpt; one without slots changes nothing.
    void cache(const ZVNLeaderboardExcerpt& excerpt);
    // The cached slot of that entry number; none outside 1...totalNumberOfEntries or outside
    // the window.
    std::shared_ptr<ZVNLeaderboardSlot> slotAtEntryNumber(int32_t entryNumber) const;
    void clear();

    const ZVNLeaderboardSlots& cachedSlots() const { return _cachedSlots; }
    size_t capacity() const { return _capacity; }
    size_t count() const { return _cachedSlots.size(); }
    // Entry numbers of the first and last cached slot; 0 when empty.
    int32_t minEntryNumber() const { return _minEntryNumber; }
    int32_t maxEntryNumber() const { return _maxEntryNumber; }
    // The length of the whole list, from the last excerpt merged.
    int32_t totalNumberOfEntries() const { return _totalNumberOfEntries; }

private:
    void updateBounds();

    ZVNLeaderboardSlots _cachedSlots;
    size_t _capacity;
    int32_t _minEntryNumber = 0;
    int32_t _maxEntryNumber = 0;
    int32_t _totalNumberOfEntries = 0;
};
