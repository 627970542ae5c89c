/*
 * Reads the end date and the list of elements, handing each dictionary in the list to the
 * element's own constructor.
 */
#include "frameworks/me-area/libs/network/records/ZVNPromocodeBranding.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNPromocodeBranding::ZVNPromocodeBranding(const core::Dictionary* d) {
    _validTo = serverDate(d, "validTo");
    if (const core::Array* elements = list(d, "brandableElements")) {
        // Created before the loop, so a list without usable elements gives an empty vector, not an
        // absent one.
        _brandableElements.emplace();
        for (const core::Value& element : *elements) {
            if (const core::Dictionary* e = NullBehaveLikeNil::dictionary(element))
                _brandableElements->emplace_back(e);
        }
    }
}
