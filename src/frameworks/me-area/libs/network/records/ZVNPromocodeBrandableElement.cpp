/*
 * Fills one branding element from a dictionary, one key per field.
 */
#include "frameworks/me-area/libs/network/records/ZVNPromocodeBrandableElement.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNPromocodeBrandableElement::ZVNPromocodeBrandableElement(const core::Dictionary* d) {
    readText(d, "key", _key);
    readText(d, "imageURL", _imageURL);
    readText(d, "text", _text);
    readText(d, "actionURL", _actionURL);
    // Guarded by has() so that without the key the version stays absent instead of becoming 0.
    if (has(d, "version")) _version = NullBehaveLikeNil::intValue(at(d, "version"));
}
