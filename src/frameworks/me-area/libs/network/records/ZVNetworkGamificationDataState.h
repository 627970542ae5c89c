#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataValue.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where the user stands with a badge or record: its state, fulfilment and typed values.
class ZVNetworkGamificationDataState {
public:
    ZVNetworkGamificationDataState() = default;
    // The "state" object of an item; the times of "stateReached" are read only when that
    // object is there and not empty.
    explicit ZVNetworkGamificationDataState(const core::Dictionary& state);

    const std::optional<std::string>& currentState() const { return _currentState; }
    void setCurrentState(std::optional<std::string> v) { _currentState = std::move(v); }
    bool fulfilled() const { return _fulfilled; }
    void setFulfilled(bool v) { _fulfilled = v; }
    // A fraction from 0 to 1.
    float fulfilledPercentage() const { return _fulfilledPercentage; }
    void setFulfilledPercentage(float v) { _fulfilledPercentage = v; }
    std::optional<core::Date> stateReachedAwarded() const { return _stateReachedAwarded; }
    void setStateReachedAwarded(std::optional<core::Date> v) { _stateReachedAwarded = v; }
    std::optional<core::Date> stateReachedVisible() const { return _stateReachedVisible; }
    void setStateReachedVisible(std::optional<core::Date> v) { _stateReachedVisible = v; }
    std::optional<core::Date> stateReachedSecret() const { return _stateReachedSecret; }
    void setStateReachedSecret(std::optional<core::Date> v) { _stateReachedSecret = v; }
    std::optional<core::Date> stateReachedHidden() const { return _stateReachedHidden; }
    void setStateReachedHidden(std::optional<core::Date> v) { _stateReachedHidden = v; }
    // None when the answer had no values (or an empty list).
    const std::optional<std::vector<ZVNetworkGamificationDataValue>>& values() const { return _values; }
    void setValues(std::optional<std::vector<ZVNetworkGamificationDataValue>> v) { _values = std::move(v); }
    const std::optional<std::string>& relatedResourceType() const { return _relatedResourceType; }
    void setRelatedResourceType(std::optional<std::string> v) { _relatedResourceType = std::move(v); }
    int64_t relatedResourceId() const { return _relatedResourceId; }
    void setRelatedResourceId(int64_t v) { _relatedResourceId = v; }

    // The values' descriptions in parentheses, "(null)" without values.
    std::string valuesDescription() const;

private:
    std::optional<std::string> _currentState;
    bool _fulfilled = false;
    float _fulfilledPercentage = 0;
    std::optional<core::Date> _stateReachedAwarded;
    std::optional<core::Date> _stateReachedVisible;
    std::optional<core::Date> _stateReachedSecret;
    std::optional<core::Date> _stateReachedHidden;
    std::optional<std::vector<ZVNetworkGamificationDataValue>> _values;
    std::optional<std::string> _relatedResourceType;
    int64_t _relatedResourceId = 0;
};
