#pragma once
#include "core/Value.h"

#include <optional>
#include <string>

// The answer of a call that the web service accepted (HTTP 200 to 299). Each call's typed
// answer derives from it and reads its fields from the dictionary.
class ZVNSuccessResponse {
public:
    // responseDictionary: the body parsed as JSON; none when it was empty or no JSON object.
    ZVNSuccessResponse(int httpStatusCode, std::optional<core::Dictionary> responseDictionary);
    virtual ~ZVNSuccessResponse() = default;

    int httpStatusCode() const { return _httpStatusCode; }
    const std::optional<core::Dictionary>& responseDictionary() const { return _responseDictionary; }

    // "http status code { 200 } | dictionary { {...} }"
    std::string description() const;

private:
    int _httpStatusCode;
    std::optional<core::Dictionary> _responseDictionary;
};
