/*
 * Collects badges into one list keyed by resource id and, beside it, into display groups. Stack
 * and milestone badges share a group per group name, while a single badge forms a group of its
 * own. Adding neither sorts nor counts: after a batch of additions the caller runs the sort and
 * the recount to bring the order and the fulfilled number up to date.
 */
#include "frameworks/me-area/gamification/ZVMGamificationDataCategory.h"

#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

void ZVMGamificationDataCategory::addGamificationData(
    const std::shared_ptr<ZVDatabaseGamificationData>& badge) {
    if (!badge) return;
    if (!_groupItems) _groupItems = Groups::array();
    if (!_dataArray) _dataArray = Badges::array();

    const int64_t resourceId = badge->resourceId();
    // The first badge with an id wins. A repeated one must stop here, or it would be appended to
    // its group a second time.
    if (_dataArray->objectForKey(resourceId)) return;
    _dataArray->setObjectForKey(badge, resourceId);

    const int16_t groupType = badge->groupType();
    if (groupType == ZVDatabaseGamificationData::kGroupTypeStack ||
        groupType == ZVDatabaseGamificationData::kGroupTypeMilestone) {
        const GroupKey key = badge->groupName().value_or(std::string());
        auto group = _groupItems->objectForKey(key);
        if (!group) {
            group = std::make_shared<ZVMGamificationDataGroup>();
            group->setGroupType(groupType);
            // The badge that opens a group sets its type and sort order; later members don't
            // change them.
            group->setSortOrder(badge->sortOrder());
        }
        group->dataItems().push_back(badge);
        _groupItems->setObjectForKey(group, key);
    } else if (groupType == ZVDatabaseGamificationData::kGroupTypeSingle) {
        auto group = std::make_shared<ZVMGamificationDataGroup>();
        group->setGroupType(ZVDatabaseGamificationData::kGroupTypeSingle);
        group->setDataItems({badge});
        group->setValue(badge);
        group->setSortOrder(badge->sortOrder());
        // Keyed by resource id instead of group name, so single badges never merge with one
        // another.
        _groupItems->setObjectForKey(group, GroupKey(resourceId));
    }
}

void ZVMGamificationDataCategory::sortDataGroupsByGroupPriorityIfNeeded() {
    if (!_groupItems) return;
    for (const auto& group : *_groupItems) {
        if (group->groupType() == ZVDatabaseGamificationData::kGroupTypeSingle) continue;
        // Stable, so badges of equal priority keep the order in which they were added.
        std::stable_sort(
            group->dataItems().begin(), group->dataItems().end(),
            [](const auto& a, const auto& b) { return a->groupPriority() < b->groupPriority(); });
    }

    // Each group keeps its key, so that badges of a later sync find their group.
    std::map<const ZVMGamificationDataGroup*, GroupKey> keys;
    // The keys are noted by group pointer before sorting, because the plain list of groups below
    // carries none.
    for (const auto& key : _groupItems->allKeys())
        keys.emplace(_groupItems->objectForKey(key).get(), key);
    std::vector<std::shared_ptr<ZVMGamificationDataGroup>> groups = _groupItems->allObjects();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    // The order is rebuilt in a fresh container that replaces the old one only when complete.
    // Groups with sort orders 3, 1, 2 come out as 1, 2, 3, each under its former key.
    auto sorted = Groups::arrayWithCapacity(groups.size());
    for (const auto& group : groups) {
        auto it = keys.find(group.get());
        if (it != keys.end())
            sorted->setObjectForKey(group, it->second);
        else
            sorted->addObject(group);
    }
    _groupItems = std::move(sorted);
}

void ZVMGamificationDataCategory::recalculateFulfilledGamificationDataCount() {
    int32_t count = 0;
    if (_dataArray) {
        for (const auto& badge : *_dataArray) {
            if (badge->fulfilled()) ++count;
        }
    }
    // Stored even without a badge list, which resets the count to 0. Later additions don't show in
    // it until the next call.
    _fulfilledDataCount = count;
}

int32_t ZVMGamificationDataCategory::totalDataCount() const {
    return _dataArray ? static_cast<int32_t>(_dataArray->count()) : 0;
}
