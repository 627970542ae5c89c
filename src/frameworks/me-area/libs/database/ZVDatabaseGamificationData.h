#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZVDatabaseGamificationDataValue;

// One badge or record awarded to an account user; its typed values are
// ZVDatabaseGamificationDataValue records. Items and values share one model and one store.
// Number properties read 0 (or false) when nothing is stored.
class ZVDatabaseGamificationData : public ZVDatabaseRecord<ZVDatabaseGamificationData> {
public:
    static const char* className() { return "ZVDatabaseGamificationData"; }
    static std::string coreDataClassForPersistentObject() { return "ZVMCoreDataGamificationData"; }
    static std::string managedObjectModelBaseFileName() { return "ZVMCoreDataGamificationModel"; }

    // The stored number codes of the service's texts.
    static constexpr int16_t kEntityTypeUser = 1;
    static constexpr int16_t kResourceTypeBadge = 1;
    static constexpr int16_t kResourceTypeRecord = 2;
    static constexpr int16_t kGroupTypeSingle = 0;
    static constexpr int16_t kGroupTypeStack = 1;
    static constexpr int16_t kGroupTypeMilestone = 2;
    static constexpr int16_t kStateHidden = 1;
    static constexpr int16_t kStateSecret = 2;
    static constexpr int16_t kStateVisible = 3;
    static constexpr int16_t kStateAwarded = 4;
    static constexpr int16_t kRelatedResourceTypeRunSession = 1;

    std::shared_ptr<store::Object> coreDataStore() const { return coreDataObject(); }

    using Text = std::optional<std::string>;
    using Time = std::optional<core::Date>;

    int16_t entityType() const;
    void setEntityType(int16_t v);
    int64_t entityId() const;
    void setEntityId(int64_t v);
    int16_t resourceType() const;
    void setResourceType(int16_t v);
    int64_t resourceId() const;
    void setResourceId(int64_t v);
    Time resourceTimestamp() const;
    void setResourceTimestamp(Time v);
    int32_t resourceVersion() const;
    void setResourceVersion(int32_t v);
    Time resourceVersionCreated() const;
    void setResourceVersionCreated(Time v);
    Text contentName() const;
    void setContentName(Text v);
    Text categoryName() const;
    void setCategoryName(Text v);
    Text appPlatform() const;
    void setAppPlatform(Text v);
    Text appBranch() const;
    void setAppBranch(Text v);
    Text appFeatureSet() const;
    void setAppFeatureSet(Text v);
    Text subscriptionType() const;
    void setSubscriptionType(Text v);
    int32_t sortOrder() const;
    void setSortOrder(int32_t v);
    int16_t groupType() const;
    void setGroupType(int16_t v);
    Text groupName() const;
    void setGroupName(Text v);
    int32_t groupPriority() const;
    void setGroupPriority(int32_t v);
    Text title() const;
    void setTitle(Text v);
    Text descriptionFulfilled() const;
    void setDescriptionFulfilled(Text v);
    Text descriptionNonFulfilled() const;
    void setDescriptionNonFulfilled(Text v);
    Text imageBaseUrlAwarded() const;
    void setImageBaseUrlAwarded(Text v);
    Text imageBaseUrlVisible() const;
    void setImageBaseUrlVisible(Text v);
    Text imageBaseUrlSecret() const;
    void setImageBaseUrlSecret(Text v);
    Text imageBaseUrlHidden() const;
    void setImageBaseUrlHidden(Text v);
    int16_t currentState() const;
    void setCurrentState(int16_t v);
    bool fulfilled() const;
    void setFulfilled(bool v);
    float fulfilledPercentage() const;
    void setFulfilledPercentage(float v);
    Time stateReachedAwarded() const;
    void setStateReachedAwarded(Time v);
    Time stateReachedVisible() const;
    void setStateReachedVisible(Time v);
    Time stateReachedSecret() const;
    void setStateReachedSecret(Time v);
    Time stateReachedHidden() const;
    void setStateReachedHidden(Time v);
    int16_t relatedResourceType() const;
    void setRelatedResourceType(int16_t v);
    int64_t relatedResourceId() const;
    void setRelatedResourceId(int64_t v);

    // None when the item holds no values; otherwise one record per stored value, in order.
    std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>> values() const;
    // Deletes the values the item holds, then takes the given ones (none: no values).
    void
    setValues(const std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>>& values);

    // The owner's object id. Written only when the item is given to a user (and by the
    // migration of the legacy store).
    Text userId() const;
    void setUserId(Text v);

    // The base address of the state's image (1 hidden, 2 secret, 3 visible, 4 awarded);
    // none for any other state.
    Text imageBaseUrlForState(int state) const;
    // The base address with "_iphone@2x.jpg" / "_ipad@2x.jpg"; none without a base address.
    Text iPhoneImageUrlForState(int state) const;
    Text iPadImageUrlForState(int state) const;
    Text iPhoneImageUrlForCurrentState() const { return iPhoneImageUrlForState(currentState()); }
    Text iPadImageUrlForCurrentState() const { return iPadImageUrlForState(currentState()); }

    bool isInStackGroup() const { return groupType() == kGroupTypeStack; }
    bool isInMilestoneGroup() const { return groupType() == kGroupTypeMilestone; }

private:
    int64_t intAttribute(std::string_view attribute) const;
};
