// ZVDatabaseUser: taking over the web-service user.
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

namespace {

// The network user has no absent texts: an empty one means none.
std::optional<std::string> textOrNone(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

void ZVDatabaseUser::updateFromNetworkUser(const ZVNetworkUser& networkUser) {
    // Names stay texts (an empty name is a name); the e-mail, password, token and avatar of a
    // network user without them clear the stored ones.
    setFirstname(networkUser.firstname());
    setLastname(networkUser.lastname());
    setEmail(textOrNone(networkUser.email()));
    setPassword(textOrNone(networkUser.password()));
    setBirthday(networkUser.birthday());
    setHeightInCm(networkUser.heightInCm().value_or(0.0f));
    setWeightInKg(networkUser.weightInKg().value_or(0.0f));
    setFacebookAccessToken(textOrNone(networkUser.facebookAccessToken()));
    setGenderIsMale(networkUser.genderIsMale());
    setUsesMetricSystem(networkUser.usesMetricSystem());
    setGlobalId(networkUser.globalId());
    setImageURLString(textOrNone(networkUser.imageURLString()));
}
