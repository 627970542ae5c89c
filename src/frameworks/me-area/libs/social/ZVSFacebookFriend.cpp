/*
 * Builds friend objects from parsed JSON and puts them in display order. A friend's factory calls
 * those of the device and the picture for the nested parts; texts that are absent become empty.
 * Ordering works on a copy of the list and shares the friend objects with it.
 */
#include "frameworks/me-area/libs/social/ZVSFacebookFriend.h"

#include "frameworks/me-area/libs/social/common/ZVSValues.h"

#include <algorithm>

namespace {
// A JSON flag read leniently: true, a non-zero number, or a text that starts like "true".
bool flagOf(const core::Value& value) {
    if (auto b = value.asBool()) return *b;
    // Only the first character decides, so "1" and "T" count as true.
    if (const std::string* text = value.asString())
        return !text->empty() && (text->front() == 't' || text->front() == 'T' || text->front() == '1');
    return false;
}
} // namespace

std::shared_ptr<ZVSFacebookFriendPicture>
ZVSFacebookFriendPicture::pictureOfDictionary(const core::Value& dictionary) {
    auto picture = std::make_shared<ZVSFacebookFriendPicture>();
    const core::Value& data = dictionary["data"];
    picture->_isSilhouette = flagOf(data["is_silhouette"]);
    picture->_profileUrl = data["url"].stringOr(std::string());
    return picture;
}

std::shared_ptr<ZVSFacebookFriendDevice>
ZVSFacebookFriendDevice::devicesOfDictionary(const core::Value& dictionary) {
    auto device = std::make_shared<ZVSFacebookFriendDevice>();
    device->_devices = dictionary;
    const std::string os = dictionary["os"].stringOr(std::string());
    if (os == "Android") {
        device->_type = Android;
    } else if (os == "iOS") {
        const std::string hardware = dictionary["hardware"].stringOr(std::string());
        // The match is exact; an iOS device with other or no hardware text becomes OtherIOS.
        device->_type = hardware == "iPhone" ? IPhone : hardware == "iPad" ? IPad : OtherIOS;
    }
    return device;
}

std::shared_ptr<ZVSFacebookFriend>
ZVSFacebookFriend::facebookFriendOfDictionary(const core::Value& dictionary) {
    auto person = std::make_shared<ZVSFacebookFriend>();
    person->_name = dictionary["name"].stringOr(std::string());
    person->_firstName = dictionary["first_name"].stringOr(std::string());
    person->_lastName = dictionary["last_name"].stringOr(std::string());
    person->_identifier = dictionary["id"];
    const core::Value& devices = dictionary["devices"];
    // Only the first device counts. Without one _devices stays null, which the ordering below has
    // to test for.
    if (devices.asArray() && devices.size() > 0)
        person->_devices = ZVSFacebookFriendDevice::devicesOfDictionary(devices[0]);
    person->_picture = ZVSFacebookFriendPicture::pictureOfDictionary(dictionary["picture"]);
    return person;
}

std::string ZVSFacebookFriend::identifierText() const {
    return ZVSParameterText(_identifier);
}

std::vector<std::shared_ptr<ZVSFacebookFriend>>
ZVSFacebookFriend::orderFacebookFriends(const std::vector<std::shared_ptr<ZVSFacebookFriend>>& friends) {
    std::vector<std::shared_ptr<ZVSFacebookFriend>> ordered;
    for (const auto& f : friends) {
        if (f) ordered.push_back(f);
    }
    // Compares bytes, so "Zed" comes before "adams" and an empty last name comes first. Null
    // entries were dropped above, as the comparison dereferences both sides.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->lastName() < b->lastName(); });
    // Must follow the sort and be stable to keep the names ordered within both groups: Adams
    // (Android), Baker (iPhone), Clark (iPad) becomes Baker, Clark, Adams.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const auto& f) { return f->devices() && f->devices()->isIOSUser(); });
    return ordered;
}
