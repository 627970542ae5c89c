/*
 * Turns a dynamic value into the text of a request parameter.
 */
#include "frameworks/me-area/libs/social/common/ZVSValues.h"

#include "core/Format.h"
#include "core/Json.h"

std::string ZVSParameterText(const core::Value& value) {
    // The type is checked before each access, so the dereferenced results are present. The integer
    // 5 gives "5", true gives "true", and a type not listed gives the empty text.
    switch (value.type()) {
    case core::Value::Type::String:
        return *value.asString();
    case core::Value::Type::Integer:
        return std::to_string(*value.asInt());
    case core::Value::Type::Double:
        return core::numberText(*value.asDouble());
    case core::Value::Type::Bool:
        return *value.asBool() ? "true" : "false";
    case core::Value::Type::Array:
    case core::Value::Type::Dictionary:
        return core::Json::serialize(value);
    default:
        return {};
    }
}
