/*
 * Reads a type and a value as texts and prints them together, value first.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataValue.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

#include "core/Format.h"

using namespace zvnetwork_detail;

ZVNetworkGamificationDataValue::ZVNetworkGamificationDataValue(const core::Dictionary& dictionary) {
    readText(&dictionary, "type", _valueType);
    readText(&dictionary, "value", _value);
}

std::string ZVNetworkGamificationDataValue::description() const {
    // orNull handles absent texts; a value "12" of type "days" gives "12 (days)".
    return core::format("%@ (%@)", orNull(_value), orNull(_valueType));
}
