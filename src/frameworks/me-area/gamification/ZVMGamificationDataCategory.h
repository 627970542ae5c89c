#pragma once
#include "common/ZVKeyedMutableArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class ZVDatabaseGamificationData;
class ZVMGamificationDataGroup;

// The badges of one exercise category, arranged into groups in the order of the service's
// sort values. Held in memory only.
class ZVMGamificationDataCategory {
public:
    // A stack or milestone group is found by its group name, a single group by its badge's
    // resource id.
    using GroupKey = std::variant<std::string, int64_t>;
    using Groups = ZVKeyedMutableArray<std::shared_ptr<ZVMGamificationDataGroup>, GroupKey>;
    using Badges = ZVKeyedMutableArray<std::shared_ptr<ZVDatabaseGamificationData>, int64_t>;

    // Adds the badge unless the category holds one with its resource id, and puts it into its
    // group (a new one when needed). A badge of an unknown group type counts but joins no group.
    void addGamificationData(const std::shared_ptr<ZVDatabaseGamificationData>& badge);
    // Sorts the badges of each stack and milestone group by groupPriority and the groups by
    // sortOrder, both ascending; equal values keep their order. Run after each batch of
    // additions.
    void sortDataGroupsByGroupPriorityIfNeeded();
    void recalculateFulfilledGamificationDataCount();
    int32_t totalDataCount() const;

    // None until the first badge comes.
    const std::shared_ptr<Groups>& groupItems() const { return _groupItems; }
    void setGroupItems(std::shared_ptr<Groups> groupItems) { _groupItems = std::move(groupItems); }
    const std::shared_ptr<Badges>& dataArray() const { return _dataArray; }
    void setDataArray(std::shared_ptr<Badges> dataArray) { _dataArray = std::move(dataArray); }

    using Text = std::optional<std::string>;
    // The badges' category name ("situps").
    const Text& name() const { return _name; }
    void setName(Text name) { _name = std::move(name); }
    // Filled in by the Me screen.
    const Text& title() const { return _title; }
    void setTitle(Text title) { _title = std::move(title); }
    const Text& imageUrl() const { return _imageUrl; }
    void setImageUrl(Text imageUrl) { _imageUrl = std::move(imageUrl); }
    const Text& appBundleId() const { return _appBundleId; }
    void setAppBundleId(Text appBundleId) { _appBundleId = std::move(appBundleId); }
    const Text& appDownloadUrl() const { return _appDownloadUrl; }
    void setAppDownloadUrl(Text appDownloadUrl) { _appDownloadUrl = std::move(appDownloadUrl); }
    // As last recounted.
    int32_t fulfilledDataCount() const { return _fulfilledDataCount; }
    void setFulfilledDataCount(int32_t count) { _fulfilledDataCount = count; }

private:
    std::shared_ptr<Groups> _groupItems;
    std::shared_ptr<Badges> _dataArray;
    Text _name;
    Text _title;
    Text _imageUrl;
    Text _appBundleId;
    Text _appDownloadUrl;
    int32_t _fulfilledDataCount = 0;
};
