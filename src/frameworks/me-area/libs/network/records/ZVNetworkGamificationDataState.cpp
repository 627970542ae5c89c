/*
 * Reads the user's progress from a state dictionary, including the times at which states were
 * reached and a list of typed values, and joins those values into one text for debugging.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataState.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkGamificationDataState::ZVNetworkGamificationDataState(const core::Dictionary& state) {
    const core::Dictionary* s = &state;
    readText(s, "currentState", _currentState);
    readBool(s, "fulfilled", _fulfilled);
    // Without the key the fraction keeps its starting value of 0.
    if (has(s, "fulfilledPercentage"))
        _fulfilledPercentage = NullBehaveLikeNil::floatValue(at(s, "fulfilledPercentage"));
    if (const core::Dictionary* reached = object(s, "stateReached"); reached && !reached->empty()) {
        _stateReachedAwarded = serverDate(reached, "awarded");
        _stateReachedVisible = serverDate(reached, "visible");
        _stateReachedSecret = serverDate(reached, "secret");
        _stateReachedHidden = serverDate(reached, "hidden");
    }
    // An empty list leaves _values absent, but a list holding no dictionaries leaves it present
    // and empty.
    if (const core::Array* values = list(s, "values"); values && !values->empty()) {
        _values.emplace();
        for (const core::Value& element : *values) {
            if (const core::Dictionary* value = NullBehaveLikeNil::dictionary(element))
                _values->emplace_back(*value);
        }
    }
    readText(s, "relatedResourceType", _relatedResourceType);
    readLongLong(s, "relatedResourceId", _relatedResourceId);
}

std::string ZVNetworkGamificationDataState::valuesDescription() const {
    // Keeps absent values apart from an empty vector, which gives "()".
    if (!_values) return "(null)";
    std::string text = "(";
    for (size_t i = 0; i < _values->size(); ++i) {
        // The separator goes before every value but the first, so two values give "(5 (km), 3
        // (h))".
        if (i > 0) text += ", ";
        text += (*_values)[i].description();
    }
    return text + ")";
}
