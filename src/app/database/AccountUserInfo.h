#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string>

// What the store copies from the account user of the account module. The password is not
// part of it: it stays in the secret store.
struct AccountUserInfo {
    // The web service's user id.
    uint64_t globalId = 0;
    std::optional<std::string> email;
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<core::Date> birthday;
    bool genderIsMale = false;
    float heightInCm = 0;
    float weightInKg = 0;
    bool isFacebookUser = false;
};
