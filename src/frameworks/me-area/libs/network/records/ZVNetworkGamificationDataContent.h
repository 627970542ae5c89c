/*
 * Describes a badge or record apart from the user's progress, which ZVNetworkGamificationDataState
 * holds. The constructor fills the fields from a dictionary, and the setters can replace each of
 * them later. Texts are optional and start absent, while the two ordering numbers start at 0. No
 * method checks that fields fit together, for example that a group name comes with a group type.
 */
#pragma once
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// What a badge or record is: names, grouping, translated texts and image base URLs.
class ZVNetworkGamificationDataContent {
public:
    // Gives an object with all texts absent; ZVNetworkGamificationData::description() uses such an
    // object when an item has no content.
    ZVNetworkGamificationDataContent() = default;
    // The "content" object of an item. The texts of "translations" and the URLs of
    // "stateAssetBaseUrls" are read only when that object is there and not empty.
    explicit ZVNetworkGamificationDataContent(const core::Dictionary& content);

    using Text = std::optional<std::string>;
    // Like the other text getters, returns a reference into this object: copy the text if it must
    // outlive the object or a later call of the setter.
    const Text& contentName() const { return _contentName; }
    void setContentName(Text v) { _contentName = std::move(v); }
    const Text& categoryName() const { return _categoryName; }
    void setCategoryName(Text v) { _categoryName = std::move(v); }
    const Text& appPlatform() const { return _appPlatform; }
    void setAppPlatform(Text v) { _appPlatform = std::move(v); }
    const Text& appBranch() const { return _appBranch; }
    void setAppBranch(Text v) { _appBranch = std::move(v); }
    const Text& appFeatureSet() const { return _appFeatureSet; }
    void setAppFeatureSet(Text v) { _appFeatureSet = std::move(v); }
    const Text& subscriptionType() const { return _subscriptionType; }
    void setSubscriptionType(Text v) { _subscriptionType = std::move(v); }
    // 0 is also the starting value, so a sort order that was never read cannot be told from a real
    // 0.
    int32_t sortOrder() const { return _sortOrder; }
    void setSortOrder(int32_t v) { _sortOrder = v; }
    const Text& groupType() const { return _groupType; }
    void setGroupType(Text v) { _groupType = std::move(v); }
    const Text& groupName() const { return _groupName; }
    void setGroupName(Text v) { _groupName = std::move(v); }
    // Printed between group type and group name in the item's debugging text; as with the sort
    // order, 0 may mean unset.
    int32_t groupPriority() const { return _groupPriority; }
    void setGroupPriority(int32_t v) { _groupPriority = v; }
    const Text& title() const { return _title; }
    void setTitle(Text v) { _title = std::move(v); }
    // Kept next to the non-fulfilled text; this class does not choose between them, since the
    // fulfilled flag lives in the state object.
    const Text& descriptionFulfilled() const { return _descriptionFulfilled; }
    void setDescriptionFulfilled(Text v) { _descriptionFulfilled = std::move(v); }
    const Text& descriptionNonFulfilled() const { return _descriptionNonFulfilled; }
    void setDescriptionNonFulfilled(Text v) { _descriptionNonFulfilled = std::move(v); }
    // One of four base URLs, for the states awarded, visible, secret and hidden. The caller picks
    // the one that matches the current state.
    const Text& imageBaseUrlAwarded() const { return _imageBaseUrlAwarded; }
    void setImageBaseUrlAwarded(Text v) { _imageBaseUrlAwarded = std::move(v); }
    const Text& imageBaseUrlVisible() const { return _imageBaseUrlVisible; }
    void setImageBaseUrlVisible(Text v) { _imageBaseUrlVisible = std::move(v); }
    const Text& imageBaseUrlSecret() const { return _imageBaseUrlSecret; }
    void setImageBaseUrlSecret(Text v) { _imageBaseUrlSecret = std::move(v); }
    const Text& imageBaseUrlHidden() const { return _imageBaseUrlHidden; }
    void setImageBaseUrlHidden(Text v) { _imageBaseUrlHidden = std::move(v); }

private:
    Text _contentName;
    Text _categoryName;
    Text _appPlatform;
    Text _appBranch;
    Text _appFeatureSet;
    Text _subscriptionType;
    int32_t _sortOrder = 0;
    Text _groupType;
    Text _groupName;
    int32_t _groupPriority = 0;
    Text _title;
    Text _descriptionFulfilled;
    Text _descriptionNonFulfilled;
    Text _imageBaseUrlAwarded;
    Text _imageBaseUrlVisible;
    Text _imageBaseUrlSecret;
    Text _imageBaseUrlHidden;
};
