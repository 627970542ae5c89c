/*
 * Builds the POST that updates a user's profile. The constructor fills path and body in its
 * initializer list, before the object exists, so bodyForUser is static and works from the user
 * alone.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUpdateUserInfo.h"

#include "frameworks/me-area/libs/network/RequestBody.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"

#include "core/Format.h"
#include "core/Locale.h"

using zvnetwork_detail::setIfNotEmpty;

ZVServerRequestUpdateUserInfo::ZVServerRequestUpdateUserInfo(const ZVNetworkUser& user)
    : ZVServerOperation(core::format("/users/%lld", static_cast<long long>(user.globalId())), "POST",
                        bodyForUser(user)) {}

core::Dictionary ZVServerRequestUpdateUserInfo::bodyForUser(const ZVNetworkUser& user) {
    core::Dictionary body;
    setIfNotEmpty(body, "firstName", user.firstname());
    setIfNotEmpty(body, "lastName", user.lastname());
    // Centimetres become metres: 182 cm is sent as "1.82". A height or weight that is not set
    // still goes out, as "0.00".
    body["height"] = core::format("%.2f", user.heightInCm().value_or(0.0f) / 100.0f);
    body["weight"] = core::format("%.2f", user.weightInKg().value_or(0.0f));
    body["gender"] = user.genderIsMale() ? "M" : "F";
    // Without a birthday the key stays out: a 0 would set the birthday to 1 January 1970.
    if (std::optional<core::Date> birthday = user.birthday()) {
        long long seconds = zvnetwork_detail::truncatedWhole(birthday->timeIntervalSince1970());
        // Whole seconds are multiplied afterwards, so the milliseconds sent end in 000.
        body["birthday"] = core::format("%lld", seconds * 1000);
    }
    body["unit"] = core::format("%d", user.usesMetricSystem() ? 0 : 1);
    setIfNotEmpty(body, "countryCode", core::Locale::current().countryCode());
    return body;
}
