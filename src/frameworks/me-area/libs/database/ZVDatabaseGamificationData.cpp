/*
 * Gives a badge record typed access to the stored object behind it. The accessors convert on each
 * call and this code keeps no copy of its own. Plain attributes go through the base class by name,
 * while the badge's typed values hang on a to-many relationship that is handled on the stored
 * object directly; without that object they read as none and writing them does nothing. The image
 * URL methods choose among the stored base URLs by the state passed in, not by currentState.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"

#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"

#include "core/Log.h"
#include "store/Context.h"
#include "store/Object.h"

namespace {
// A relationship of the entity, not an attribute, so it is reached with toMany, setToMany and
// addToMany instead of the attribute helpers.
constexpr char kValues[] = "values";
} // namespace

// Falls back to 0, so a caller cannot tell a number that was never set from a stored 0. The
// integer getters narrow this 64-bit result to their own type.
int64_t ZVDatabaseGamificationData::intAttribute(std::string_view attribute) const {
    return attributeValue(attribute).intOr(0);
}

// Accessors that only convert between the stored value and the property type.
#define ZV_INT_PROPERTY(type, getter, setter)                                                                \
    type ZVDatabaseGamificationData::getter() const {                                                        \
        return static_cast<type>(intAttribute(#getter));                                                     \
    }                                                                                                        \
    void ZVDatabaseGamificationData::setter(type v) {                                                        \
        setAttributeValue(#getter, core::Value(static_cast<long long>(v)));                                  \
    }
// Unlike a number, a text can be reported as missing: the getter hands on the optional it receives
// and puts no default in its place.
#define ZV_TEXT_PROPERTY(getter, setter)                                                                     \
    ZVDatabaseGamificationData::Text ZVDatabaseGamificationData::getter() const {                            \
        return stringAttribute(#getter);                                                                     \
    }                                                                                                        \
    void ZVDatabaseGamificationData::setter(Text v) {                                                        \
        setStringAttribute(#getter, v);                                                                      \
    }
#define ZV_TIME_PROPERTY(getter, setter)                                                                     \
    ZVDatabaseGamificationData::Time ZVDatabaseGamificationData::getter() const {                            \
        return dateAttribute(#getter);                                                                       \
    }                                                                                                        \
    void ZVDatabaseGamificationData::setter(Time v) {                                                        \
        setDateAttribute(#getter, v);                                                                        \
    }

// The getter's spelling doubles as the attribute name: #getter makes entityType() read
// "entityType", and its setter write the same name. Renaming a getter here therefore points both
// accessors at another attribute.
ZV_INT_PROPERTY(int16_t, entityType, setEntityType)
ZV_INT_PROPERTY(int64_t, entityId, setEntityId)
ZV_INT_PROPERTY(int16_t, resourceType, setResourceType)
ZV_INT_PROPERTY(int64_t, resourceId, setResourceId)
ZV_TIME_PROPERTY(resourceTimestamp, setResourceTimestamp)
ZV_INT_PROPERTY(int32_t, resourceVersion, setResourceVersion)
ZV_TIME_PROPERTY(resourceVersionCreated, setResourceVersionCreated)
ZV_TEXT_PROPERTY(contentName, setContentName)
ZV_TEXT_PROPERTY(categoryName, setCategoryName)
ZV_TEXT_PROPERTY(appPlatform, setAppPlatform)
ZV_TEXT_PROPERTY(appBranch, setAppBranch)
ZV_TEXT_PROPERTY(appFeatureSet, setAppFeatureSet)
ZV_TEXT_PROPERTY(subscriptionType, setSubscriptionType)
ZV_INT_PROPERTY(int32_t, sortOrder, setSortOrder)
ZV_INT_PROPERTY(int16_t, groupType, setGroupType)
ZV_TEXT_PROPERTY(groupName, setGroupName)
ZV_INT_PROPERTY(int32_t, groupPriority, setGroupPriority)
ZV_TEXT_PROPERTY(title, setTitle)
ZV_TEXT_PROPERTY(descriptionFulfilled, setDescriptionFulfilled)
ZV_TEXT_PROPERTY(descriptionNonFulfilled, setDescriptionNonFulfilled)
ZV_TEXT_PROPERTY(imageBaseUrlAwarded, setImageBaseUrlAwarded)
ZV_TEXT_PROPERTY(imageBaseUrlVisible, setImageBaseUrlVisible)
ZV_TEXT_PROPERTY(imageBaseUrlSecret, setImageBaseUrlSecret)
ZV_TEXT_PROPERTY(imageBaseUrlHidden, setImageBaseUrlHidden)
ZV_INT_PROPERTY(int16_t, currentState, setCurrentState)
ZV_TIME_PROPERTY(stateReachedAwarded, setStateReachedAwarded)
ZV_TIME_PROPERTY(stateReachedVisible, setStateReachedVisible)
ZV_TIME_PROPERTY(stateReachedSecret, setStateReachedSecret)
ZV_TIME_PROPERTY(stateReachedHidden, setStateReachedHidden)
ZV_INT_PROPERTY(int16_t, relatedResourceType, setRelatedResourceType)
ZV_INT_PROPERTY(int64_t, relatedResourceId, setRelatedResourceId)
ZV_TEXT_PROPERTY(userId, setUserId)

#undef ZV_INT_PROPERTY
#undef ZV_TEXT_PROPERTY
#undef ZV_TIME_PROPERTY

bool ZVDatabaseGamificationData::fulfilled() const {
    return attributeValue("fulfilled").boolOr(false);
}

void ZVDatabaseGamificationData::setFulfilled(bool v) {
    setAttributeValue("fulfilled", core::Value(v));
}

// Read as a double and narrowed to float; a percentage without a value reads as 0.
float ZVDatabaseGamificationData::fulfilledPercentage() const {
    return static_cast<float>(attributeValue("fulfilledPercentage").doubleOr(0));
}

void ZVDatabaseGamificationData::setFulfilledPercentage(float v) {
    setAttributeValue("fulfilledPercentage", core::Value(v));
}

std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>>
ZVDatabaseGamificationData::values() const {
    auto object = coreDataObject();
    if (!object) return std::nullopt;
    auto members = object->toMany(kValues);
    // An item without values gives nullopt, just as a record without a stored object does, so a
    // returned vector has at least one element.
    if (members.empty()) return std::nullopt;
    std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>> out;
    out.reserve(members.size());
    for (auto& member : members)
        out.push_back(ZVDatabaseGamificationDataValue::databaseObjectWithCoreDataObject(member));
    return out;
}

// Replaces the whole set: old values are deleted, the list is emptied, then the new ones are
// linked. Pass newly made records, because those obtained from values() wrap the very objects that
// are deleted first. Nothing is saved here; that is left to the caller.
void ZVDatabaseGamificationData::setValues(
    const std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>>& values) {
    auto object = coreDataObject();
    if (!object) return;
    // The old values belong to this item only: they go from the store, not just from the list.
    if (auto context = object->context()) {
        // A value refused by a delete rule only loses its place in the list below.
        for (auto& old : object->toMany(kValues))
            if (!context->deleteObject(old))
                core::logWarning("ZVDatabase", "an old value of a badge stays stored");
    }
    // Needed even after the deletions: it also unlinks values whose deletion was refused, or that
    // were not deleted for want of a context, and addToMany below only adds to what is there.
    object->setToMany(kValues, {});
    // Both nullopt and an empty vector leave the item without values.
    if (!values) return;
    for (const auto& value : *values) {
        // Null entries and records without a stored object are skipped silently: a list of three
        // with one null links two.
        if (value && value->coreDataObject()) object->addToMany(kValues, value->coreDataObject());
    }
}

// An unknown state gives nullopt, the same answer as a known state whose URL is not set, so
// callers need only one check.
ZVDatabaseGamificationData::Text ZVDatabaseGamificationData::imageBaseUrlForState(int state) const {
    switch (state) {
    case kStateHidden:
        return imageBaseUrlHidden();
    case kStateSecret:
        return imageBaseUrlSecret();
    case kStateVisible:
        return imageBaseUrlVisible();
    case kStateAwarded:
        return imageBaseUrlAwarded();
    default:
        return std::nullopt;
    }
}

ZVDatabaseGamificationData::Text ZVDatabaseGamificationData::iPhoneImageUrlForState(int state) const {
    Text base = imageBaseUrlForState(state);
    if (!base) return std::nullopt;
    return *base + "_iphone@2x.jpg";
}

ZVDatabaseGamificationData::Text ZVDatabaseGamificationData::iPadImageUrlForState(int state) const {
    Text base = imageBaseUrlForState(state);
    if (!base) return std::nullopt;
    return *base + "_ipad@2x.jpg";
}
