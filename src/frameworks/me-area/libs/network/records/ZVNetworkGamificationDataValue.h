#pragma once
#include "core/Value.h"

#include <optional>
#include <string>

// One typed value of a badge's or record's state.
class ZVNetworkGamificationDataValue {
public:
    ZVNetworkGamificationDataValue() = default;
    // {"type": ..., "value": ...}; the value in its text form (a number gives its decimal text).
    explicit ZVNetworkGamificationDataValue(const core::Dictionary& dictionary);

    const std::optional<std::string>& valueType() const { return _valueType; }
    void setValueType(std::optional<std::string> v) { _valueType = std::move(v); }
    const std::optional<std::string>& value() const { return _value; }
    void setValue(std::optional<std::string> v) { _value = std::move(v); }

    // "<value> (<valueType>)"
    std::string description() const;

private:
    std::optional<std::string> _valueType;
    std::optional<std::string> _value;
};
