#pragma once
#include "frameworks/me-area/libs/network/ZVNetworkObject.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The account user as the web service knows it. The engine's user is read and written from
// the main thread, the engine's worker and the leaderboard queue, so every field sits behind
// the record's own lock; getters hand out copies. Empty texts mean "none".
class ZVNetworkUser : public ZVNetworkObject {
public:
    ZVNetworkUser() = default;
    // Reads the "userData" object of a load-user answer.
    explicit ZVNetworkUser(const core::Dictionary& userInfo);
    ZVNetworkUser(const ZVNetworkUser& other);
    ZVNetworkUser& operator=(const ZVNetworkUser&) = delete;

    // One class-wide user (kept for the library's users; the application does not use it).
    static std::shared_ptr<ZVNetworkUser> defaultUser();
    static void setDefaultUser(std::shared_ptr<ZVNetworkUser> user);

    uint64_t globalId() const;
    void setGlobalId(uint64_t globalId);
    int32_t userId() const;
    void setUserId(int32_t userId);
    std::string facebookAccessToken() const;
    void setFacebookAccessToken(std::string token);
    // A user with a social-network access token logs in with it.
    bool isFacebookUser() const;
    std::string firstname() const;
    void setFirstname(std::string firstname);
    std::string lastname() const;
    void setLastname(std::string lastname);
    std::string password() const;
    void setPassword(std::string password);
    std::string email() const;
    void setEmail(std::string email);
    std::string imageURLString() const;
    void setImageURLString(std::string url);
    // None when the service did not say.
    std::optional<core::Date> birthday() const;
    void setBirthday(std::optional<core::Date> birthday);
    std::optional<float> heightInCm() const;
    void setHeightInCm(std::optional<float> height);
    std::optional<float> weightInKg() const;
    void setWeightInKg(std::optional<float> weight);
    bool genderIsMale() const;
    void setGenderIsMale(bool male);
    bool usesMetricSystem() const;
    void setUsesMetricSystem(bool metric);
    std::string locale() const;
    void setLocale(std::string locale);
    std::string countryCode() const;
    void setCountryCode(std::string countryCode);
    core::Array roles() const;
    void setRoles(core::Array roles);

    // Takes over the profile of a freshly loaded user: names, height (also when the answer
    // had none), weight, gender, birthday (only when the answer had one), units, locale,
    // avatar and country; the roles when the answer has some. E-mail, password, token and
    // ids stay.
    void takeOverProfileOf(const ZVNetworkUser& loaded);

private:
    mutable std::mutex _mutex;
    uint64_t _globalId = 0;
    int32_t _userId = 0;
    std::string _facebookAccessToken;
    std::string _firstname;
    std::string _lastname;
    std::string _password;
    std::string _email;
    std::string _imageURLString;
    std::optional<core::Date> _birthday;
    std::optional<float> _heightInCm;
    std::optional<float> _weightInKg;
    bool _genderIsMale = false;
    bool _usesMetricSystem = false;
    std::string _locale;
    std::string _countryCode;
    core::Array _roles;
};
