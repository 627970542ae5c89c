/*
 * Backs the account user's properties with named attributes of its record. Plain values pass
 * through the typed attribute helpers, the step length goes to a related object, and the password
 * and token go through secret(), hasSecret() and setSecret(), which choose between memory and the
 * secret store by whether persistentObject() is set. Numbers without a value read as 0 and flags
 * as false. No setter here calls save(), so that is left to the caller.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "core/Crypto.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "store/Object.h"

namespace {

// This name and the next each serve three times: as property name in the mapping, as attribute of
// a transient user and as the middle part of a new secret key.
constexpr char kPasswordKey[] = "password";
constexpr char kFacebookAccessTokenKey[] = "facebookAccessToken";
constexpr char kAdditionalInfo[] = "additionalInfo";
constexpr char kStepLength[] = "stepLength";

} // namespace

// Attribute names stand on the left, property names on the right; the accessors below use the left
// ones. A secret's property name maps to its key attribute, so isNull("facebookAccessToken") in
// defaultUser() tests for a key, not for the token's text.
ZVDatabaseClass::PropertyMapping ZVDatabaseUser::propertyMappingDictionary() {
    return {
        {"firstName", "firstname"},
        {"lastName", "lastname"},
        {"weight", "weightInKg"},
        {kPasswordSecretKeyAttribute, kPasswordKey},
        {kFacebookAccessTokenSecretKeyAttribute, kFacebookAccessTokenKey},
    };
}

uint64_t ZVDatabaseUser::globalId() const {
    // Kept as the 64 bits of a signed integer: every unsigned value comes back unchanged.
    return static_cast<uint64_t>(attributeValue("globalId").intOr(0));
}

void ZVDatabaseUser::setGlobalId(uint64_t globalId) {
    // An id of 18446744073709551615 is held as -1, and the cast in globalId() turns it back.
    setAttributeValue("globalId", core::Value(static_cast<long long>(globalId)));
}

std::optional<std::string> ZVDatabaseUser::email() const {
    return stringAttribute("email");
}

void ZVDatabaseUser::setEmail(std::optional<std::string> email) {
    setStringAttribute("email", email);
}

std::optional<std::string> ZVDatabaseUser::password() const {
    return secret(kPasswordSecretKeyAttribute, kPasswordKey);
}

void ZVDatabaseUser::setPassword(std::optional<std::string> password) {
    setSecret(kPasswordSecretKeyAttribute, kPasswordKey, password);
}

std::optional<std::string> ZVDatabaseUser::firstname() const {
    return stringAttribute("firstName");
}

void ZVDatabaseUser::setFirstname(std::optional<std::string> firstname) {
    setStringAttribute("firstName", firstname);
}

std::optional<std::string> ZVDatabaseUser::lastname() const {
    return stringAttribute("lastName");
}

void ZVDatabaseUser::setLastname(std::optional<std::string> lastname) {
    setStringAttribute("lastName", lastname);
}

std::optional<core::Date> ZVDatabaseUser::birthday() const {
    return dateAttribute("birthday");
}

void ZVDatabaseUser::setBirthday(std::optional<core::Date> birthday) {
    setDateAttribute("birthday", birthday);
}

float ZVDatabaseUser::weightInKg() const {
    return static_cast<float>(attributeValue("weight").doubleOr(0));
}

void ZVDatabaseUser::setWeightInKg(float weightInKg) {
    setAttributeValue("weight", core::Value(weightInKg));
}

float ZVDatabaseUser::heightInCm() const {
    return static_cast<float>(attributeValue("heightInCm").doubleOr(0));
}

void ZVDatabaseUser::setHeightInCm(float heightInCm) {
    setAttributeValue("heightInCm", core::Value(heightInCm));
}

bool ZVDatabaseUser::genderIsMale() const {
    return attributeValue("genderIsMale").boolOr(false);
}

void ZVDatabaseUser::setGenderIsMale(bool genderIsMale) {
    setAttributeValue("genderIsMale", core::Value(genderIsMale));
}

bool ZVDatabaseUser::usesMetricSystem() const {
    return attributeValue("usesMetricSystem").boolOr(false);
}

void ZVDatabaseUser::setUsesMetricSystem(bool usesMetricSystem) {
    setAttributeValue("usesMetricSystem", core::Value(usesMetricSystem));
}

std::optional<std::string> ZVDatabaseUser::facebookAccessToken() const {
    return secret(kFacebookAccessTokenSecretKeyAttribute, kFacebookAccessTokenKey);
}

void ZVDatabaseUser::setFacebookAccessToken(std::optional<std::string> token) {
    setSecret(kFacebookAccessTokenSecretKeyAttribute, kFacebookAccessTokenKey, token);
}

std::optional<std::string> ZVDatabaseUser::imageURLString() const {
    return stringAttribute("imageURLString");
}

void ZVDatabaseUser::setImageURLString(std::optional<std::string> url) {
    setStringAttribute("imageURLString", url);
}

float ZVDatabaseUser::stepLengthInMeter() const {
    // A transient user, a missing related object and a missing value all end in 0.
    auto object = persistentObject();
    auto info = object ? object->toOne(kAdditionalInfo) : nullptr;
    return info ? static_cast<float>(info->doubleValue(kStepLength).value_or(0)) : 0.0f;
}

void ZVDatabaseUser::setStepLengthInMeter(float stepLengthInMeter) {
    auto object = persistentObject();
    if (auto info = object ? object->toOne(kAdditionalInfo) : nullptr)
        info->setDouble(kStepLength, static_cast<double>(stepLengthInMeter));
}

bool ZVDatabaseUser::isLocal() const {
    // An id that was never set also reads as 0, so this covers both cases of withoutAccount().
    return globalId() == 0;
}

bool ZVDatabaseUser::isFacebookUser() const {
    return hasSecret(kFacebookAccessTokenSecretKeyAttribute, kFacebookAccessTokenKey);
}

std::string ZVDatabaseUser::fullname() const {
    // The space stays when a name is absent: "Ada" without a last name gives "Ada ".
    return core::format("%@ %@", firstname().value_or(""), lastname().value_or(""));
}

// Secrets: a stored user keeps only the key of each secret in its row; a transient user keeps
// the secret itself in memory.

std::optional<std::string> ZVDatabaseUser::secret(const char* secretKeyAttribute,
                                                  const char* transientKey) const {
    if (!persistentObject()) return stringAttribute(transientKey);
    auto key = stringAttribute(secretKeyAttribute);
    if (!key) return std::nullopt;
    return core::SecretStore::shared().get(*key);
}

// Looks for the key only, without fetching the secret itself.
bool ZVDatabaseUser::hasSecret(const char* secretKeyAttribute, const char* transientKey) const {
    return persistentObject() ? stringAttribute(secretKeyAttribute).has_value()
                              : stringAttribute(transientKey).has_value();
}

void ZVDatabaseUser::setSecret(const char* secretKeyAttribute, const char* transientKey,
                               const std::optional<std::string>& value) {
    if (!persistentObject()) return setStringAttribute(transientKey, value);
    auto key = stringAttribute(secretKeyAttribute);
    // None clears the secret, while an empty text is kept as a value. The key leaves the row
    // together with the secret, because a key left behind would keep hasSecret() true.
    if (!value) {
        if (key) core::SecretStore::shared().remove(*key);
        if (key) setStringAttribute(secretKeyAttribute, std::nullopt);
        return;
    }
    // An existing key is reused, so a new value replaces the old one under it. A first value gets
    // a key such as "ZVDatabaseUser.password.<uuid>", where the uuid keeps users apart.
    const std::string secretKey =
        key.value_or(core::format("%@.%@.%@", className(), transientKey, core::uuidString()));
    if (!core::SecretStore::shared().set(secretKey, *value)) {
        core::logError("ZVDatabase", "cannot keep the %@ of a user in the secret store", transientKey);
        return;
    }
    // Written only after the store has taken the secret, so a failed first attempt leaves the row
    // without a key.
    if (!key) setStringAttribute(secretKeyAttribute, secretKey);
}
