/*
 * Flattens a nested content dictionary into one object: the top-level keys are read first, then
 * the texts and image URLs from two inner dictionaries. A field whose inner dictionary is missing
 * stays absent.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataContent.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkGamificationDataContent::ZVNetworkGamificationDataContent(const core::Dictionary& content) {
    const core::Dictionary* c = &content;
    readText(c, "contentName", _contentName);
    readText(c, "categoryName", _categoryName);
    readText(c, "appPlatform", _appPlatform);
    readText(c, "appBranch", _appBranch);
    readText(c, "appFeatureSet", _appFeatureSet);
    readText(c, "subscriptionType", _subscriptionType);
    readInt(c, "sortOrder", _sortOrder);
    readText(c, "groupType", _groupType);
    readText(c, "groupName", _groupName);
    readInt(c, "groupPriority", _groupPriority);
    // The keys differ from the field names here: "fulfilledDescription" goes to
    // _descriptionFulfilled and "nonFulfilledDescription" to _descriptionNonFulfilled.
    if (const core::Dictionary* translations = object(c, "translations");
        translations && !translations->empty()) {
        readText(translations, "title", _title);
        readText(translations, "fulfilledDescription", _descriptionFulfilled);
        readText(translations, "nonFulfilledDescription", _descriptionNonFulfilled);
    }
    // Each state has its own base URL, read independently, so some can be present while others are
    // absent.
    if (const core::Dictionary* urls = object(c, "stateAssetBaseUrls"); urls && !urls->empty()) {
        readText(urls, "awarded", _imageBaseUrlAwarded);
        readText(urls, "visible", _imageBaseUrlVisible);
        readText(urls, "secret", _imageBaseUrlSecret);
        readText(urls, "hidden", _imageBaseUrlHidden);
    }
}
