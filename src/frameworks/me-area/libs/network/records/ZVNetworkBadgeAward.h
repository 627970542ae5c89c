/*
 * Adds three optional texts to the common event base, whose virtual destructor allows deletion
 * through a base pointer. All texts start absent, and the setters store what they get without
 * checks, so an award can exist with only some of them filled.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessEvent.h"

#include <optional>
#include <string>

// A badge the user was awarded.
class ZVNetworkBadgeAward : public ZVNetworkFitnessEvent {
public:
    const std::optional<std::string>& badgeName() const { return _badgeName; }
    void setBadgeName(std::optional<std::string> v) { _badgeName = std::move(v); }
    const std::optional<std::string>& pictureBaseUrl() const { return _pictureBaseUrl; }
    void setPictureBaseUrl(std::optional<std::string> v) { _pictureBaseUrl = std::move(v); }
    const std::optional<std::string>& contentName() const { return _contentName; }
    void setContentName(std::optional<std::string> v) { _contentName = std::move(v); }

private:
    std::optional<std::string> _badgeName;
    std::optional<std::string> _pictureBaseUrl;
    std::optional<std::string> _contentName;
};
