/*
 * Groups the elements of a branding with the date it is valid to. The date is only stored; no
 * method here compares it with the current time.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNPromocodeBrandableElement.h"

#include "core/Date.h"
#include "core/Value.h"

#include <optional>
#include <vector>

// The branding of a promotion.
class ZVNPromocodeBranding {
public:
    ZVNPromocodeBranding() = default;
    explicit ZVNPromocodeBranding(const core::Dictionary* brandingDictionary);

    std::optional<core::Date> validTo() const { return _validTo; }
    void setValidTo(std::optional<core::Date> v) { _validTo = v; }
    // Absent means no list was read or set, which differs from a present but empty list. The
    // reference ends with this object.
    const std::optional<std::vector<ZVNPromocodeBrandableElement>>& brandableElements() const {
        return _brandableElements;
    }
    void setBrandableElements(std::optional<std::vector<ZVNPromocodeBrandableElement>> v) {
        _brandableElements = std::move(v);
    }

private:
    std::optional<core::Date> _validTo;
    std::optional<std::vector<ZVNPromocodeBrandableElement>> _brandableElements;
};
