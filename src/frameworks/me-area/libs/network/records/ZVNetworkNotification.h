/*
 * Holds one notice as optional texts, links and a date, plus a numeric type worked out from the
 * service's type text. The dictionary constructor fills it through notificationTypeForString, and
 * the setters can build or change one by hand. Setters store what they get without checks; setting
 * the type takes the number, not the text.
 */
#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// A notice the web service has for the user or this installation.
class ZVNetworkNotification {
public:
    ZVNetworkNotification() = default;
    // None gives a notice with every field at its default.
    explicit ZVNetworkNotification(const core::Dictionary* notificationDictionary);

    // "text/html" 1, "text/plain" 0, any other text -1, none -1.
    static int32_t notificationTypeForString(const std::optional<std::string>& type);

    // 0 when the notice has no type.
    int32_t notificationType() const { return _notificationType; }
    void setNotificationType(int32_t v) { _notificationType = v; }
    // Refers to the member itself, so it is valid only while the notice lives, and a later set
    // changes what it shows.
    const std::optional<std::string>& notificationText() const { return _notificationText; }
    // Taken by value and moved in: a temporary or moved string avoids a copy, and std::nullopt
    // clears the field.
    void setNotificationText(std::optional<std::string> v) { _notificationText = std::move(v); }
    const std::optional<std::string>& notificationTitle() const { return _notificationTitle; }
    void setNotificationTitle(std::optional<std::string> v) { _notificationTitle = std::move(v); }
    const std::optional<std::string>& notificationImageUrl() const { return _notificationImageUrl; }
    void setNotificationImageUrl(std::optional<std::string> v) { _notificationImageUrl = std::move(v); }
    const std::optional<std::string>& notificationUrl() const { return _notificationUrl; }
    void setNotificationUrl(std::optional<std::string> v) { _notificationUrl = std::move(v); }
    const std::optional<std::string>& actionLink() const { return _actionLink; }
    void setActionLink(std::optional<std::string> v) { _actionLink = std::move(v); }
    const std::optional<std::string>& actionLinkName() const { return _actionLinkName; }
    void setActionLinkName(std::optional<std::string> v) { _actionLinkName = std::move(v); }
    std::optional<core::Date> date() const { return _date; }
    void setDate(std::optional<core::Date> v) { _date = v; }

private:
    // The default equals the value for "text/plain", so a notice with no type reads as plain text.
    int32_t _notificationType = 0;
    std::optional<std::string> _notificationText;
    std::optional<std::string> _notificationTitle;
    std::optional<std::string> _notificationImageUrl;
    std::optional<std::string> _notificationUrl;
    std::optional<std::string> _actionLink;
    std::optional<std::string> _actionLinkName;
    std::optional<core::Date> _date;
};
