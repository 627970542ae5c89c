#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <optional>

// The parameter of a gamification sync as a body dictionary.
class ZVNetworkGamificationRequestParameter {
public:
    std::optional<core::Date> lastUpdatedAt() const { return _lastUpdatedAt; }
    void setLastUpdatedAt(std::optional<core::Date> v) { _lastUpdatedAt = v; }

    // {"lastUpdatedAt": the server timestamp text}, or empty without a date.
    core::Dictionary dictionary() const;

private:
    std::optional<core::Date> _lastUpdatedAt;
};
