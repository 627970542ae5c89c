#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string>

// A plain user record of the login module. A new one has no account (global id -1), no texts,
// gender 0, metric units and no body data (weight and height -1).
struct ZVLoginUserModel {
    int64_t globalID = -1;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string password;
    std::optional<core::Date> birthday;
    bool isFacebookUser = false;
    int32_t gender = 0;
    bool isMetric = true;
    float weight = -1.0f;
    float height = -1.0f;
};
