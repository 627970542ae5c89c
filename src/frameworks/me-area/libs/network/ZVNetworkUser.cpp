/*
 * Fills a user record from a service answer, guards its fields with the record's own lock, and
 * merges a freshly loaded profile into a record already in use. The dictionary constructor yields
 * a record with profile data but no ids, e-mail, password or token. takeOverProfileOf then moves
 * that profile into the long-lived record, whose credentials stay as they were. A separate lock
 * guards the class-wide user pointer.
 */
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

namespace {

// Covers only the pointer below; the fields of the user it points to are guarded by that user's
// own _mutex.
std::mutex gDefaultUserMutex;
std::shared_ptr<ZVNetworkUser> gDefaultUser;

} // namespace

ZVNetworkUser::ZVNetworkUser(const core::Dictionary& userInfo) {
    using J = NullBehaveLikeNil;
    auto at = [&](const char* key) -> const core::Value& { return J::value(&userInfo, key); };
    _firstname = J::stringValue(at("firstName"));
    _lastname = J::stringValue(at("lastName"));
    // Only the exact text "M" gives true; "F" or "m" gives false.
    _genderIsMale = J::stringValue(at("gender")) == "M";
    if (J::has(userInfo, "birthday")) {
        // Dividing as a double keeps the fraction: 1500 becomes 1.5, not 1.
        _birthday = core::Date(static_cast<double>(J::longLongValue(at("birthday"))) / 1000.0);
    }
    // A height of 1.8 is stored as 180; without the key the optional stays empty.
    if (J::has(userInfo, "height")) _heightInCm = J::floatValue(at("height")) * 100.0f;
    if (J::has(userInfo, "weight")) _weightInKg = J::floatValue(at("weight"));
    // The flag is inverted: a true "unit" means not metric, and so does a missing one, through the
    // member's default.
    if (J::has(userInfo, "unit")) _usesMetricSystem = !J::boolValue(at("unit"));
    _locale = J::stringValue(at("locale"));
    _imageURLString = J::stringValue(at("avatarUrl"));
    _countryCode = J::stringValue(at("countryCode"));
    if (const core::Array* roles = J::array(at("roles")); roles && !roles->empty()) _roles = *roles;
}

// Written by hand because a std::mutex cannot be copied. The fields are assigned in the body so
// that they are read under the other record's lock; a field added to the class but not here would
// silently keep its default in copies.
ZVNetworkUser::ZVNetworkUser(const ZVNetworkUser& other)
    : ZVNetworkObject() {
    std::lock_guard lock(other._mutex);
    _globalId = other._globalId;
    _userId = other._userId;
    _facebookAccessToken = other._facebookAccessToken;
    _firstname = other._firstname;
    _lastname = other._lastname;
    _password = other._password;
    _email = other._email;
    _imageURLString = other._imageURLString;
    _birthday = other._birthday;
    _heightInCm = other._heightInCm;
    _weightInKg = other._weightInKg;
    _genderIsMale = other._genderIsMale;
    _usesMetricSystem = other._usesMetricSystem;
    _locale = other._locale;
    _countryCode = other._countryCode;
    _roles = other._roles;
}

std::shared_ptr<ZVNetworkUser> ZVNetworkUser::defaultUser() {
    std::lock_guard lock(gDefaultUserMutex);
    return gDefaultUser;
}

void ZVNetworkUser::setDefaultUser(std::shared_ptr<ZVNetworkUser> user) {
    std::lock_guard lock(gDefaultUserMutex);
    gDefaultUser = std::move(user);
}

// Each call locks for one field only, so two getters in a row may straddle a change; copy the
// whole record for a consistent view.
#define ZVN_USER_FIELD(Type, getter, setter, member)                                                         \
    Type ZVNetworkUser::getter() const {                                                                     \
        std::lock_guard lock(_mutex);                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    void ZVNetworkUser::setter(Type value) {                                                                 \
        std::lock_guard lock(_mutex);                                                                        \
        member = std::move(value);                                                                           \
    }

ZVN_USER_FIELD(uint64_t, globalId, setGlobalId, _globalId)
ZVN_USER_FIELD(int32_t, userId, setUserId, _userId)
ZVN_USER_FIELD(std::string, facebookAccessToken, setFacebookAccessToken, _facebookAccessToken)
ZVN_USER_FIELD(std::string, firstname, setFirstname, _firstname)
ZVN_USER_FIELD(std::string, lastname, setLastname, _lastname)
ZVN_USER_FIELD(std::string, password, setPassword, _password)
ZVN_USER_FIELD(std::string, email, setEmail, _email)
ZVN_USER_FIELD(std::string, imageURLString, setImageURLString, _imageURLString)
ZVN_USER_FIELD(std::optional<core::Date>, birthday, setBirthday, _birthday)
ZVN_USER_FIELD(std::optional<float>, heightInCm, setHeightInCm, _heightInCm)
ZVN_USER_FIELD(std::optional<float>, weightInKg, setWeightInKg, _weightInKg)
ZVN_USER_FIELD(bool, genderIsMale, setGenderIsMale, _genderIsMale)
ZVN_USER_FIELD(bool, usesMetricSystem, setUsesMetricSystem, _usesMetricSystem)
ZVN_USER_FIELD(std::string, locale, setLocale, _locale)
ZVN_USER_FIELD(std::string, countryCode, setCountryCode, _countryCode)
ZVN_USER_FIELD(core::Array, roles, setRoles, _roles)

#undef ZVN_USER_FIELD

bool ZVNetworkUser::isFacebookUser() const {
    std::lock_guard lock(_mutex);
    // With a token present, getLoginURLRequest logs in through "/auth/loginFb" and ignores e-mail
    // and password.
    return !_facebookAccessToken.empty();
}

void ZVNetworkUser::takeOverProfileOf(const ZVNetworkUser& loaded) {
    if (&loaded == this) return;
    // The snapshot takes and releases the other record's lock before this one is locked, so two
    // records merging into each other cannot deadlock.
    ZVNetworkUser copy(loaded);
    std::lock_guard lock(_mutex);
    _firstname = std::move(copy._firstname);
    _lastname = std::move(copy._lastname);
    _heightInCm = copy._heightInCm;
    _weightInKg = copy._weightInKg;
    _genderIsMale = copy._genderIsMale;
    if (copy._birthday) _birthday = copy._birthday;
    _usesMetricSystem = copy._usesMetricSystem;
    _locale = std::move(copy._locale);
    _imageURLString = std::move(copy._imageURLString);
    _countryCode = std::move(copy._countryCode);
    // The constructor leaves _roles empty for both a missing and an empty list, so neither clears
    // the stored roles.
    if (!copy._roles.empty()) _roles = std::move(copy._roles);
}
