#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZVDatabaseGamificationData;

// Badges shown together: a single badge, or the levels of a stack or milestone group.
class ZVMGamificationDataGroup {
public:
    ZVMGamificationDataGroup() = default;

    // 0 single, 1 stack, 2 milestone.
    int32_t groupType() const { return _groupType; }
    void setGroupType(int32_t groupType) { _groupType = groupType; }
    // Stack and milestone groups: sorted by groupPriority, ascending, once the category sorts.
    const std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& dataItems() const { return _dataItems; }
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& dataItems() { return _dataItems; }
    void setDataItems(std::vector<std::shared_ptr<ZVDatabaseGamificationData>> items) {
        _dataItems = std::move(items);
    }
    // The badge of a single group; none for stack and milestone groups.
    const std::shared_ptr<ZVDatabaseGamificationData>& value() const { return _value; }
    void setValue(std::shared_ptr<ZVDatabaseGamificationData> value) { _value = std::move(value); }
    // The group's place in its category.
    int32_t sortOrder() const { return _sortOrder; }
    void setSortOrder(int32_t sortOrder) { _sortOrder = sortOrder; }

    // "ZVMGamificationDataGroup (<sortOrder>): Group" or "...: No Group" for a single badge.
    std::string description() const;

private:
    int32_t _groupType = 0;
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>> _dataItems;
    std::shared_ptr<ZVDatabaseGamificationData> _value;
    int32_t _sortOrder = 0;
};
