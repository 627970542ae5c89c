#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

#include <optional>
#include <string>

// POST "/auth/register": a new account with its profile ("userData", all values texts).
class ZVServerRequestRegisterUser : public ZVServerOperation {
public:
    ZVServerRequestRegisterUser(const std::string& email, const std::string& password,
                                const std::string& firstName, const std::string& lastName, float heightInM,
                                float weightInKg, bool isMetric, bool genderIsMale,
                                std::optional<core::Date> birthday, const std::string& accessToken);

    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& dictionary) override;
    bool runsUserAuthenticationFailedBlock() const override { return false; }
    // A second try of a registration that reached the service would be told that the address
    // is taken, by the account the first one made.
    bool isSafeToRepeat() const override { return false; }
};
