/*
 * Carries one optional text, filled by the constructor and replaceable later through the setter.
 */
#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <optional>
#include <string>

// The content of a microblog post: its text.
class ZVNTwitterPostContentSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNTwitterPostContentSuccessResponse(int httpStatusCode,
                                         std::optional<core::Dictionary> responseDictionary);

    // "message"
    const std::optional<std::string>& message() const { return _message; }
    // Takes its own copy and moves it in; passing nullopt clears the text.
    void setMessage(std::optional<std::string> v) { _message = std::move(v); }

private:
    std::optional<std::string> _message;
};
