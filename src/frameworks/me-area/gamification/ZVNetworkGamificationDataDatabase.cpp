/*
 * Copies one badge or record from the service's form into its stored form, turning the service's
 * words into numeric codes on the way. writeNetworkDataIntoDatabaseData does the copying and uses
 * the converters above it for types, state and values, with codeForText as the shared lookup.
 * Nothing is saved here: the caller owns the stored item and has to save it.
 */
#include "frameworks/me-area/gamification/ZVNetworkGamificationDataDatabase.h"

#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationData.h"

#include <initializer_list>
#include <utility>

namespace {

using Data = ZVDatabaseGamificationData;

// Compares exactly, including case, and gives 0 for a missing text as well as for one not in the
// list. With the group codes "stack" finds its code, while "Stack" gives 0.
int16_t codeForText(const std::optional<std::string>& text,
                    std::initializer_list<std::pair<const char*, int16_t>> codes) {
    if (!text) return 0;
    for (const auto& [name, code] : codes) {
        if (*text == name) return code;
    }
    return 0;
}

} // namespace

int16_t ZVNetworkGamificationDataDatabase::entityTypeForString(const std::optional<std::string>& text) {
    return codeForText(text, {{"user", Data::kEntityTypeUser}});
}

int16_t ZVNetworkGamificationDataDatabase::resourceTypeForString(const std::optional<std::string>& text) {
    return codeForText(text, {{"badge", Data::kResourceTypeBadge}, {"record", Data::kResourceTypeRecord}});
}

// The fallback 0 is the type of a single badge, so a group word not listed here makes the badge
// stand alone.
int16_t ZVNetworkGamificationDataDatabase::groupTypeForString(const std::optional<std::string>& text) {
    return codeForText(text, {{"stack", Data::kGroupTypeStack}, {"milestone", Data::kGroupTypeMilestone}});
}

int16_t ZVNetworkGamificationDataDatabase::stateForString(const std::optional<std::string>& text) {
    return codeForText(text, {{"awarded", Data::kStateAwarded},
                              {"visible", Data::kStateVisible},
                              {"secret", Data::kStateSecret},
                              {"hidden", Data::kStateHidden}});
}

int16_t
ZVNetworkGamificationDataDatabase::relatedResourceTypeForString(const std::optional<std::string>& text) {
    return codeForText(text, {{"run_session", Data::kRelatedResourceTypeRunSession}});
}

std::shared_ptr<ZVDatabaseGamificationDataValue>
ZVNetworkGamificationDataDatabase::databaseGamificationDataValue(
    const ZVNetworkGamificationDataValue& value) {
    auto record = ZVDatabaseGamificationDataValue::createEntity();
    if (!record) return nullptr;
    record->setType(value.valueType());
    record->setValue(value.value());
    return record;
}

// Keeps "no values" apart from "an empty list of values": the first gives none, the second an
// empty vector.
std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>>
ZVNetworkGamificationDataDatabase::databaseValuesForNetworkValues(
    const std::optional<std::vector<ZVNetworkGamificationDataValue>>& values) {
    if (!values) return std::nullopt;
    std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>> out;
    out.reserve(values->size());
    for (const auto& value : *values) {
        // A value whose record could not be created is left out, so the result may be shorter than
        // the input: three values with one failure give two records.
        if (auto record = databaseGamificationDataValue(value)) out.push_back(std::move(record));
    }
    return out;
}

// Returns true when this write turns the item from not fulfilled to fulfilled. A stored false with
// an incoming true gives true; the same entry written again gives false, as does an entry without
// a state part.
bool ZVNetworkGamificationDataDatabase::writeNetworkDataIntoDatabaseData(const ZVNetworkGamificationData& n,
                                                                         ZVDatabaseGamificationData& d) {
    // Decided before anything is written: a new item reads as not fulfilled.
    const bool newlyAwarded = !d.fulfilled() && n.state() && n.state()->fulfilled();

    d.setEntityType(entityTypeForString(n.entityType()));
    d.setEntityId(n.entityId());
    d.setResourceType(resourceTypeForString(n.resourceType()));
    d.setResourceId(n.resourceId());
    d.setResourceTimestamp(n.resourceTimestamp());
    d.setResourceVersionCreated(n.resourceVersionCreated());

    // Content and state are optional parts, and a missing one leaves its stored fields as they
    // were. Within a part that is present, each field is passed on as it comes, without merging it
    // with the stored value.
    if (const auto& c = n.content()) {
        d.setContentName(c->contentName());
        d.setCategoryName(c->categoryName());
        d.setAppPlatform(c->appPlatform());
        d.setAppBranch(c->appBranch());
        d.setAppFeatureSet(c->appFeatureSet());
        d.setSubscriptionType(c->subscriptionType());
        d.setSortOrder(c->sortOrder());
        d.setGroupType(groupTypeForString(c->groupType()));
        d.setGroupName(c->groupName());
        d.setGroupPriority(c->groupPriority());
        d.setTitle(c->title());
        d.setDescriptionFulfilled(c->descriptionFulfilled());
        d.setDescriptionNonFulfilled(c->descriptionNonFulfilled());
        d.setImageBaseUrlAwarded(c->imageBaseUrlAwarded());
        d.setImageBaseUrlVisible(c->imageBaseUrlVisible());
        d.setImageBaseUrlSecret(c->imageBaseUrlSecret());
        d.setImageBaseUrlHidden(c->imageBaseUrlHidden());
    }

    if (const auto& s = n.state()) {
        d.setCurrentState(stateForString(s->currentState()));
        // This overwrites the flag that the result depends on, which is why the comparison is made
        // at the top.
        d.setFulfilled(s->fulfilled());
        d.setFulfilledPercentage(s->fulfilledPercentage());
        d.setStateReachedAwarded(s->stateReachedAwarded());
        d.setStateReachedSecret(s->stateReachedSecret());
        d.setStateReachedVisible(s->stateReachedVisible());
        d.setStateReachedHidden(s->stateReachedHidden());
        // New value records are created on each write that carries a state; existing ones are not
        // looked up or reused.
        d.setValues(databaseValuesForNetworkValues(s->values()));
        d.setRelatedResourceType(relatedResourceTypeForString(s->relatedResourceType()));
        d.setRelatedResourceId(s->relatedResourceId());
    }
    return newlyAwarded;
}
