/*
 * Reduces the "exists" field to a plain bool that stays false unless the answer clearly says
 * otherwise.
 */
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

ZVNCheckUserCredentialsSuccessResponse::ZVNCheckUserCredentialsSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const auto& dictionary = this->responseDictionary();
    const core::Value& exists = NullBehaveLikeNil::value(dictionary ? &*dictionary : nullptr, "exists");
    if (const std::string* text = exists.asString()) {
        // The comparison is exact: "true" counts, while "True" or "1" gives false. A JSON number
        // matches neither branch.
        _credentialExists = *text == "true";
    } else if (exists.type() == core::Value::Type::Bool) {
        _credentialExists = *exists.asBool();
    }
}
