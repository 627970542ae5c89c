#pragma once
#include "core/Value.h"

#include <string>
#include <string_view>

// The stand-in for a stored object in a transient record: the values live in a dictionary
// in memory, under the names of the entity's attributes, and are never stored. Setting
// none removes a value; reading a name that was never set gives none.
class NSDictionaryProxy {
public:
    NSDictionaryProxy() = default;

    const core::Dictionary& propertyDictionary() const { return _propertyDictionary; }
    core::Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const core::Value& value);

private:
    core::Dictionary _propertyDictionary;
};
