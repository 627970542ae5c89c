/*
 * Turns decoded JSON answers into leaderboard objects. Excerpts and landing pages both pass their
 * "entries" lists through parseEntries, which calls parseLeaderboardSlot for each element, so a
 * slot is read the same way wherever it appears. The field reads accept a null dictionary pointer,
 * which is why the excerpt needs no check of its own.
 */
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardExcerpt.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

namespace {

using N = NullBehaveLikeNil;

// A value that is no list gives no slots. The order of the answer is kept, and [{...}, null,
// {...}] yields two slots.
ZVNLeaderboardSlots parseEntries(const core::Value& entries) {
    ZVNLeaderboardSlots slots;
    if (const core::Array* array = N::array(entries)) {
        slots.reserve(array->size());
        for (const core::Value& entry : *array) {
            if (auto slot = ZVNLeaderboardResponseParser::parseLeaderboardSlot(entry)) slots.push_back(slot);
        }
    }
    return slots;
}

} // namespace

std::shared_ptr<ZVNLeaderboardExcerpt>
ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(const core::Value& dictionary) {
    auto excerpt = std::make_shared<ZVNLeaderboardExcerpt>();
    const core::Dictionary* d = N::dictionary(dictionary);
    excerpt->setTotalEntries(N::intValue(N::value(d, "totalEntries")));
    excerpt->setRequestedSlots(parseEntries(N::value(d, "entries")));
    return excerpt;
}

std::shared_ptr<ZVNLeaderboardSlot>
ZVNLeaderboardResponseParser::parseLeaderboardSlot(const core::Value& dictionary) {
    const core::Dictionary* d = N::dictionary(dictionary);
    // An empty object passes this check and becomes a slot with zeros and empty texts.
    if (!d) return nullptr;
    auto slot = std::make_shared<ZVNLeaderboardSlot>();
    // Read as signed and cast back, which reverses the signed form the requests write.
    slot->setGlobalUserId(static_cast<uint64_t>(N::longLongValue(N::value(d, "userId"))));
    slot->setEntryNumber(N::intValue(N::value(d, "entryNumber")));
    slot->setRank(N::intValue(N::value(d, "rank")));
    slot->setName(N::stringValue(N::value(d, "name")));
    slot->setScore(N::floatValue(N::value(d, "score")));
    slot->setAvatarUrl(N::stringValue(N::value(d, "avatarUrl")));
    slot->setIsFriend(N::boolValue(N::value(d, "isFriend")));
    return slot;
}

std::shared_ptr<ZVNLeaderboardLandingPage>
ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(const core::Value& dictionary) {
    const core::Dictionary* d = N::dictionary(dictionary);
    if (!d) return nullptr;
    auto page = std::make_shared<ZVNLeaderboardLandingPage>();
    // Either list may be missing, and the page then keeps the empty one it was made with. The key
    // here is "maxRepetitions", unlike the "max_repetitions" that names the list in requests.
    if (const core::Dictionary* records = N::dictionary(N::value(d, "maxRepetitions"))) {
        page->setRecordSlots(parseEntries(N::value(records, "entries")));
    }
    if (const core::Dictionary* repetitions = N::dictionary(N::value(d, "repetitions"))) {
        page->setRepetitionSlots(parseEntries(N::value(repetitions, "entries")));
    }
    return page;
}
