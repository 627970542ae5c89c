#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"
#include "frameworks/me-area/libs/database/ZVUserProtocol.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ZVDatabaseGamificationData;
class ZVDatabaseUserGamificationAwareInfo;
class ZVNetworkUser;

// The account user as the device keeps it: the person's web-service identity and profile.
// A stored record wraps one ZVCoreDataUser of the user store and reads and writes straight
// through to it; a transient record (the login flow's scratch user) keeps its values in
// memory only. The password and the social-network token of a stored user are kept in the
// secret store: the user's row holds only the key of each secret.
class ZVDatabaseUser : public ZVDatabaseRecord<ZVDatabaseUser>, public ZVUserProtocol {
public:
    static const char* className() { return "ZVDatabaseUser"; }
    static std::string coreDataClassForPersistentObject() { return "ZVCoreDataUser"; }
    // {"firstName" -> "firstname", "lastName" -> "lastname", "weight" -> "weightInKg"} and the
    // secret keys of "password" and "facebookAccessToken" (so that a query for users without a
    // token still works on the stored rows).
    static ZVDatabaseClass::PropertyMapping propertyMappingDictionary();

    // Entity attribute names.
    static constexpr char kPasswordSecretKeyAttribute[] = "passwordSecretKey";
    static constexpr char kFacebookAccessTokenSecretKeyAttribute[] = "facebookAccessTokenSecretKey";

    // 0 while the user has no account on the web service.
    uint64_t globalId() const override;
    void setGlobalId(uint64_t globalId) override;
    std::optional<std::string> email() const override;
    void setEmail(std::optional<std::string> email) override;
    std::optional<std::string> password() const override;
    void setPassword(std::optional<std::string> password) override;
    std::optional<std::string> firstname() const override;
    void setFirstname(std::optional<std::string> firstname) override;
    std::optional<std::string> lastname() const override;
    void setLastname(std::optional<std::string> lastname) override;
    std::optional<core::Date> birthday() const override;
    void setBirthday(std::optional<core::Date> birthday) override;
    float weightInKg() const override;
    void setWeightInKg(float weightInKg) override;
    float heightInCm() const override;
    void setHeightInCm(float heightInCm) override;
    bool genderIsMale() const override;
    void setGenderIsMale(bool genderIsMale) override;
    bool usesMetricSystem() const;
    void setUsesMetricSystem(bool usesMetricSystem);
    std::optional<std::string> facebookAccessToken() const override;
    void setFacebookAccessToken(std::optional<std::string> token) override;
    std::optional<std::string> imageURLString() const override;
    void setImageURLString(std::optional<std::string> url) override;
    // Kept in the related additional-info object: 0 and unchanged while there is none.
    float stepLengthInMeter() const override;
    void setStepLengthInMeter(float stepLengthInMeter) override;

    // globalId is 0.
    bool isLocal() const override;
    // A social-network token is kept (any, also an empty one).
    bool isFacebookUser() const override;
    // "<first name> <last name>", absent names as empty texts.
    std::string fullname() const override;

    // Default values.
    // A new scratch user that is never stored, with the default values.
    static std::shared_ptr<ZVDatabaseUser> defaultTransientUser();
    // The newest stored placeholder user (no names, no e-mail, no token, no account), or a new
    // stored one with the default values (the caller saves it).
    static std::shared_ptr<ZVDatabaseUser> defaultUser();
    // The stored users without an account on the web service (global id 0, or none stored).
    static store::Predicate withoutAccount();
    // Birthday one day short of 13 years ago, 75 kg, 180 cm, male, metric, empty names.
    void setDefaultValues();

    // The user's gamification sync record.
    // The sync record whose userId is this user's object id, tied to this user's saves; none
    // when there is none (or this user has no id).
    std::shared_ptr<ZVDatabaseUserGamificationAwareInfo> getGamificationAwareInfo();
    std::optional<core::Date> lastGamificationDataUpdatedAt();
    // Sets the time on the sync record, creating the record (tied to this user) when the
    // user has none yet.
    void setLastGamificationDataUpdatedAt(std::optional<core::Date> date);
    // The sync record keeps no locale: reads none; setting it creates the record when missing
    // and changes nothing else.
    std::optional<std::string> lastGamificationDataUpdatedAtLocale();
    void setLastGamificationDataUpdatedAtLocale(std::optional<std::string> locale);

    // The user's gamification items.
    // Makes the item this user's (its userId becomes this user's object id).
    void addBadge(const std::shared_ptr<ZVDatabaseGamificationData>& badge);
    void addRecord(const std::shared_ptr<ZVDatabaseGamificationData>& record);
    // This user's badges (resource type 1) or records (2), in the store's order; empty for a
    // user without a stored object.
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>> badges();
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>> records();

    // Copies the web-service user into this record, every field as it stands: names,
    // e-mail, password, birthday, height and weight (0 when the network user has none), token,
    // gender, unit system, global id and avatar URL. The conversion the other way is
    // ZVNetworkUserPersistentUser.
    void updateFromNetworkUser(const ZVNetworkUser& networkUser);

protected:
    // The user's sync record is saved with every save of the user.
    std::vector<std::shared_ptr<ZVDatabaseObject>> recordsSavedWithThisRecord() override;

private:
    std::optional<std::string> secret(const char* secretKeyAttribute, const char* transientKey) const;
    void setSecret(const char* secretKeyAttribute, const char* transientKey,
                   const std::optional<std::string>& value);
    bool hasSecret(const char* secretKeyAttribute, const char* transientKey) const;
};
