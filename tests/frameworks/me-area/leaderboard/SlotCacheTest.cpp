// The window of slots: which pages join it, which replace it, and lookups by entry number.
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardCache.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"

#include <gtest/gtest.h>

namespace {

// Entries first...last of a list of `total`; each slot's user id is its entry number.
ZVNLeaderboardExcerpt page(int first, int last, int total = 500) {
    ZVNLeaderboardSlots slots;
    // Both ends are included, so 1 to 20 gives 20 slots.
    for (int n = first; n <= last; ++n) {
        auto slot = std::make_shared<ZVNLeaderboardSlot>();
        slot->setEntryNumber(n);
        slot->setRank(n);
        slot->setGlobalUserId(static_cast<uint64_t>(n));
        slots.push_back(slot);
    }
    ZVNLeaderboardExcerpt excerpt;
    // The total is set apart from the slots, so a page can reach past the end of its list, such as
    // entries 21 to 40 of 35.
    excerpt.setTotalEntries(total);
    excerpt.setRequestedSlots(slots);
    return excerpt;
}

// The entry numbers of the window, checked to be consecutive.
void expectWindow(const ZVNLeaderboardCache& cache, int first, int last) {
    // ASSERT leaves this function when the count is wrong, so the loop below does not go through a
    // window of the wrong length.
    ASSERT_EQ(cache.count(), static_cast<size_t>(last - first + 1));
    EXPECT_EQ(cache.minEntryNumber(), first);
    EXPECT_EQ(cache.maxEntryNumber(), last);
    for (size_t i = 0; i < cache.count(); ++i)
        EXPECT_EQ(cache.cachedSlots()[i]->entryNumber(), first + static_cast<int>(i)) << "at index " << i;
}

// Each pair is the first and last entry number, both included: the page cached first, the page
// cached after it, and the window expected then.
struct MergeCase {
    const char* name;
    size_t capacity;
    std::pair<int, int> cached;
    std::pair<int, int> page;
    std::pair<int, int> window;
};

TEST(SlotCache, MergesTouchingPagesAndReplacesOnGapsAndOverlaps) {
    // A page joins only if it starts right after the window or ends right before it: 21 to 40
    // joins 1 to 20, while 30 to 49 leaves a gap and 15 to 34 overlaps, so both replace it. Past
    // capacity the end away from the new page is cut: 40 entries in a cache of 30 leave 11 to 40
    // after appending and 1 to 30 after prepending.
    const MergeCase cases[] = {
        {"appended after", 1000, {1, 20}, {21, 40}, {1, 40}},
        {"put in front", 1000, {21, 40}, {1, 20}, {1, 40}},
        {"gap after replaces", 1000, {1, 20}, {30, 49}, {30, 49}},
        {"gap before replaces", 1000, {50, 69}, {1, 20}, {1, 20}},
        {"overlap at the end replaces", 1000, {1, 20}, {15, 34}, {15, 34}},
        {"overlap at the front replaces", 1000, {21, 40}, {10, 25}, {10, 25}},
        {"same page replaces", 1000, {1, 20}, {1, 20}, {1, 20}},
        {"page inside replaces", 1000, {1, 100}, {40, 50}, {40, 50}},
        {"appending past capacity drops the front", 30, {1, 20}, {21, 40}, {11, 40}},
        {"prepending past capacity drops the end", 30, {21, 40}, {1, 20}, {1, 30}},
        {"exactly at capacity keeps all", 40, {1, 20}, {21, 40}, {1, 40}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZVNLeaderboardCache cache(c.capacity);
        cache.cache(page(c.cached.first, c.cached.second));
        cache.cache(page(c.page.first, c.page.second));
        expectWindow(cache, c.window.first, c.window.second);
        EXPECT_EQ(cache.capacity(), c.capacity);
    }
}

TEST(SlotCache, GrowsOverManyPagesWithinItsCapacity) {
    ZVNLeaderboardCache cache;
    EXPECT_EQ(cache.capacity(), 1000u);
    for (int first = 301; first <= 1401; first += 100)
        cache.cache(page(first, first + 99, 2000));
    // Twelve pages cover 301 to 1500, which is 1200 entries. The default capacity of 1000 drops
    // the first 200, so the window starts at 501.
    expectWindow(cache, 501, 1500);
    // Scrolling back up: pages before the window push out its far end.
    for (int first = 401; first >= 1; first -= 100)
        cache.cache(page(first, first + 99, 2000));
    // Five pages add the entries 500 down to 1 in front, and the 500 over capacity, 1001 to 1500,
    // fall off the end.
    expectWindow(cache, 1, 1000);
}

TEST(SlotCache, LooksUpEntriesInsideTheWindowAndTheList) {
    ZVNLeaderboardCache cache;
    EXPECT_EQ(cache.slotAtEntryNumber(1), nullptr) << "empty";
    cache.cache(page(21, 40, 35)); // the service may answer past the end of a shrinking list
    EXPECT_EQ(cache.totalNumberOfEntries(), 35);
    EXPECT_EQ(cache.slotAtEntryNumber(21)->globalUserId(), 21u);
    EXPECT_EQ(cache.slotAtEntryNumber(35)->globalUserId(), 35u);
    // Entry 36 is held in the window, yet the total of 35 hides it, so a lookup checks both
    // limits.
    EXPECT_EQ(cache.slotAtEntryNumber(36), nullptr) << "beyond the total";
    EXPECT_EQ(cache.slotAtEntryNumber(20), nullptr) << "before the window";
    EXPECT_EQ(cache.slotAtEntryNumber(0), nullptr);
    EXPECT_EQ(cache.slotAtEntryNumber(-5), nullptr);
    EXPECT_EQ(cache.slotAtEntryNumber(INT32_MAX), nullptr);
}

TEST(SlotCache, TotalsComeFromTheLastPageWithSlots) {
    ZVNLeaderboardCache cache;
    cache.cache(page(1, 20, 300));
    EXPECT_EQ(cache.totalNumberOfEntries(), 300);
    // The page touches the window and joins it, and its newer total replaces the old one even
    // though the earlier slots stay.
    cache.cache(page(21, 40, 320));
    EXPECT_EQ(cache.totalNumberOfEntries(), 320);

    // A page without slots changes nothing, its total included.
    ZVNLeaderboardExcerpt empty;
    // A total of 0 would show at once if it were taken over from a page without slots.
    empty.setTotalEntries(0);
    cache.cache(empty);
    EXPECT_EQ(cache.totalNumberOfEntries(), 320);
    expectWindow(cache, 1, 40);

    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.minEntryNumber(), 0);
    EXPECT_EQ(cache.maxEntryNumber(), 0);
    EXPECT_EQ(cache.totalNumberOfEntries(), 0);
    EXPECT_EQ(cache.slotAtEntryNumber(1), nullptr);
    // After clearing, any page starts a new window.
    cache.cache(page(77, 80, 90));
    expectWindow(cache, 77, 80);
}

TEST(SlotCache, KeepsTheSlotObjectsItWasGiven) {
    ZVNLeaderboardCache cache;
    ZVNLeaderboardExcerpt excerpt = page(1, 3);
    // Marked before caching, so the flag is seen later only if the cache keeps the slot's state.
    // Index 1 holds entry 2.
    excerpt.requestedSlots()[1]->setIsMe(true);
    cache.cache(excerpt);
    // This compares pointers: the cache shares the slot objects with the excerpt, so a later
    // change to one is visible through both.
    EXPECT_EQ(cache.slotAtEntryNumber(2), excerpt.requestedSlots()[1]);
    EXPECT_TRUE(cache.slotAtEntryNumber(2)->isMe());
}

} // namespace
