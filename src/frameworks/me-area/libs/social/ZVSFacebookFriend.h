#pragma once
#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The picture of a friend's profile.
class ZVSFacebookFriendPicture {
public:
    // From the object "picture": its "data" holds "is_silhouette" and "url".
    static std::shared_ptr<ZVSFacebookFriendPicture> pictureOfDictionary(const core::Value& dictionary);
    bool isSilhouette() const { return _isSilhouette; }
    const std::string& profileUrl() const { return _profileUrl; }

private:
    bool _isSilhouette = false;
    std::string _profileUrl;
};

// The first device a friend uses, as flags: 1 Android, 2 iPhone, 4 iPad, 8 another iOS device.
class ZVSFacebookFriendDevice {
public:
    enum : int32_t { Android = 1, IPhone = 2, IPad = 4, OtherIOS = 8 };
    static std::shared_ptr<ZVSFacebookFriendDevice> devicesOfDictionary(const core::Value& dictionary);
    const core::Value& devices() const { return _devices; }
    int32_t type() const { return _type; }
    bool isIOSUser() const { return (_type & (IPhone | IPad | OtherIOS)) != 0; }
    bool isAndroidUser() const { return (_type & Android) != 0; }

private:
    core::Value _devices;
    int32_t _type = 0;
};

// One friend of the user's friend list.
class ZVSFacebookFriend {
public:
    // From one element of the friend list's "data".
    static std::shared_ptr<ZVSFacebookFriend> facebookFriendOfDictionary(const core::Value& dictionary);
    // Sorted by last name (byte order), the iOS users first; each group keeps that order.
    static std::vector<std::shared_ptr<ZVSFacebookFriend>>
    orderFacebookFriends(const std::vector<std::shared_ptr<ZVSFacebookFriend>>& friends);

    const std::string& name() const { return _name; }
    const std::string& firstName() const { return _firstName; }
    const std::string& lastName() const { return _lastName; }
    // As the answer gave it (a text or a number).
    const core::Value& identifier() const { return _identifier; }
    std::string identifierText() const;
    const std::shared_ptr<ZVSFacebookFriendDevice>& devices() const { return _devices; }
    const std::shared_ptr<ZVSFacebookFriendPicture>& picture() const { return _picture; }

private:
    std::string _name;
    std::string _firstName;
    std::string _lastName;
    core::Value _identifier;
    std::shared_ptr<ZVSFacebookFriendDevice> _devices;
    std::shared_ptr<ZVSFacebookFriendPicture> _picture;
};
