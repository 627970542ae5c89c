/*
 * Turns the items of a gamification answer into objects and prints them for debugging.
 * listFromAnswer picks the list out of the answer and builds one object per dictionary; the
 * constructor reads the identity fields and passes the nested dictionaries on to the content and
 * state types.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationData.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

#include "core/Format.h"

using namespace zvnetwork_detail;

ZVNetworkGamificationData::ZVNetworkGamificationData(const core::Dictionary& item) {
    const core::Dictionary* i = &item;
    readText(i, "entityType", _entityType);
    readLongLong(i, "entityId", _entityId);
    readText(i, "resourceType", _resourceType);
    readLongLong(i, "resourceId", _resourceId);
    _resourceTimestamp = serverDate(i, "resourceTimestamp");
    _resourceVersionCreated = serverDate(i, "resourceVersionCreated");
    // An empty object is treated like a missing one, so a present content was built from at least
    // one entry.
    if (const core::Dictionary* content = object(i, "content"); content && !content->empty())
        _content.emplace(*content);
    if (const core::Dictionary* state = object(i, "state"); state && !state->empty()) _state.emplace(*state);
}

std::optional<std::vector<ZVNetworkGamificationData>>
ZVNetworkGamificationData::listFromAnswer(const core::Dictionary* answer, const std::string& key) {
    const core::Array* items = list(answer, key);
    if (!items || items->empty()) return std::nullopt;
    std::vector<ZVNetworkGamificationData> result;
    result.reserve(items->size());
    for (const core::Value& element : *items) {
        // Skipping can shorten the result: three elements with one plain text among them give two
        // objects. If no element is a dictionary, the result is a present but empty vector, not
        // nullopt.
        if (const core::Dictionary* item = NullBehaveLikeNil::dictionary(element)) result.emplace_back(*item);
    }
    return result;
}

std::string ZVNetworkGamificationData::description() const {
    // Default objects stand in for absent parts, so the format call below needs no branches. They
    // are static and const, shared by all calls.
    static const ZVNetworkGamificationDataContent noContent;
    static const ZVNetworkGamificationDataState noState;
    const ZVNetworkGamificationDataContent& content = _content ? *_content : noContent;
    const ZVNetworkGamificationDataState& state = _state ? *_state : noState;
    // The arguments must keep the order of the placeholders. A stored fraction of 0.5 is
    // multiplied by 100 and printed as "50.0%".
    return core::format("[%@] (id %lld) %@ / %2.1f%% - %d / cat: %@ / grp: %@ %d %@ / values: %@",
                        orNull(_resourceType), static_cast<long long>(_resourceId), orNull(content.title()),
                        state.fulfilledPercentage() * 100.0, state.fulfilled() ? 1 : 0,
                        orNull(content.categoryName()), orNull(content.groupType()), content.groupPriority(),
                        orNull(content.groupName()), state.valuesDescription());
}
