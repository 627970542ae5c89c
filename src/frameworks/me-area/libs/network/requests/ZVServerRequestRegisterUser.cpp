/*
 * Turns the details of a new user into the nested body of the registration request and wraps the
 * answer in its own response type. Login data goes to the top level of the body, personal data
 * into the inner "userData" dictionary. The body is built by a free function because the base
 * class needs it before this object exists.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestRegisterUser.h"

#include "frameworks/me-area/libs/network/RequestBody.h"
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"

#include "core/Format.h"
#include "core/Locale.h"

using zvnetwork_detail::setIfNotEmpty;

namespace {

core::Dictionary registrationBody(const std::string& email, const std::string& password,
                                  const std::string& firstName, const std::string& lastName, float heightInM,
                                  float weightInKg, bool isMetric, bool genderIsMale,
                                  std::optional<core::Date> birthday, const std::string& accessToken) {
    core::Dictionary body;
    // The token and its type go in together or not at all; e-mail and password are handled
    // independently of them.
    if (!accessToken.empty()) {
        body["accessToken"] = accessToken;
        body["tokenType"] = "OAuth2.0";
    }
    setIfNotEmpty(body, "email", email);
    setIfNotEmpty(body, "password", password);

    core::Dictionary userData;
    setIfNotEmpty(userData, "firstName", firstName);
    setIfNotEmpty(userData, "lastName", lastName);
    // Metres and kilograms with two decimals, whatever isMetric says: a height of 1.8 is sent as
    // "1.80".
    userData["height"] = core::format("%.2f", heightInM);
    userData["weight"] = core::format("%.2f", weightInKg);
    userData["gender"] = genderIsMale ? "M" : "F";
    if (birthday) {
        // Whole seconds (the fraction dropped) in milliseconds.
        auto seconds = static_cast<long long>(birthday->timeIntervalSince1970());
        // The cast cuts towards zero: 1.9 seconds become "1000", and -1.9 seconds, a date before
        // 1970, become "-1000".
        userData["birthday"] = core::format("%lld", seconds * 1000);
    }
    // Metric is "0" and the other system "1", the reverse of what the bool's own value would give.
    userData["unit"] = core::format("%d", isMetric ? 0 : 1);
    setIfNotEmpty(userData, "countryCode", core::Locale::current().countryCode());
    setIfNotEmpty(userData, "locale", core::Locale::preferredLanguages().front());
    // Moved in last, once all the profile fields are set.
    body["userData"] = std::move(userData);
    return body;
}

} // namespace

ZVServerRequestRegisterUser::ZVServerRequestRegisterUser(
    const std::string& email, const std::string& password, const std::string& firstName,
    const std::string& lastName, float heightInM, float weightInKg, bool isMetric, bool genderIsMale,
    std::optional<core::Date> birthday, const std::string& accessToken)
    : ZVServerOperation("/auth/register", "POST",
                        registrationBody(email, password, firstName, lastName, heightInM, weightInKg,
                                         isMetric, genderIsMale, birthday, accessToken)) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestRegisterUser::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNRegisterSuccessResponse>(httpStatusCode, dictionary);
}
