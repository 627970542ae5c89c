/*
 * Keeps nulls out of the dictionary, so that code walking propertyDictionary() meets only names
 * that hold a value; a failed lookup gives a default Value.
 */
#include "frameworks/me-area/libs/database/NSDictionaryProxy.h"

core::Value NSDictionaryProxy::valueForKey(std::string_view key) const {
    auto it = _propertyDictionary.find(std::string(key));
    return it == _propertyDictionary.end() ? core::Value() : it->second;
}

void NSDictionaryProxy::setValueForKey(std::string_view key, const core::Value& value) {
    if (value.isNull())
        _propertyDictionary.erase(std::string(key));
    else
        _propertyDictionary[std::string(key)] = value;
}
