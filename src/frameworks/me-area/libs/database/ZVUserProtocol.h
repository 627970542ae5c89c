#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string>

// The user as the account library sees it. Texts are none when absent. The library's user id,
// name and the setters of the two derived flags are not part of it: the account user does not
// support them, so calling them is not possible at all.
class ZVUserProtocol {
public:
    virtual ~ZVUserProtocol() = default;

    virtual std::string fullname() const = 0;
    virtual uint64_t globalId() const = 0;
    virtual void setGlobalId(uint64_t globalId) = 0;
    virtual std::optional<std::string> email() const = 0;
    virtual void setEmail(std::optional<std::string> email) = 0;
    virtual std::optional<std::string> password() const = 0;
    virtual void setPassword(std::optional<std::string> password) = 0;
    virtual float weightInKg() const = 0;
    virtual void setWeightInKg(float weightInKg) = 0;
    virtual float heightInCm() const = 0;
    virtual void setHeightInCm(float heightInCm) = 0;
    virtual bool genderIsMale() const = 0;
    virtual void setGenderIsMale(bool genderIsMale) = 0;
    virtual std::optional<std::string> firstname() const = 0;
    virtual void setFirstname(std::optional<std::string> firstname) = 0;
    virtual std::optional<std::string> lastname() const = 0;
    virtual void setLastname(std::optional<std::string> lastname) = 0;
    virtual std::optional<core::Date> birthday() const = 0;
    virtual void setBirthday(std::optional<core::Date> birthday) = 0;
    virtual float stepLengthInMeter() const = 0;
    virtual void setStepLengthInMeter(float stepLengthInMeter) = 0;

    // Optional members: answered here for users that do not know them.
    virtual bool isLocal() const { return true; }
    virtual bool isFacebookUser() const { return false; }
    virtual std::optional<std::string> facebookAccessToken() const { return std::nullopt; }
    virtual void setFacebookAccessToken(std::optional<std::string>) {}
    virtual std::optional<std::string> imageURLString() const { return std::nullopt; }
    virtual void setImageURLString(std::optional<std::string>) {}
};
