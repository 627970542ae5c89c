/*
 * Turns a service dictionary into a notice, mapping the type text to a number and reading the rest
 * field by field.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkNotification.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkNotification::ZVNetworkNotification(const core::Dictionary* d) {
    // The mapping gives -1 for none, so without this check a notice lacking the key could lose its
    // default of 0.
    if (has(d, "notificationType"))
        _notificationType = notificationTypeForString(optionalText(d, "notificationType"));
    readText(d, "notificationText", _notificationText);
    readText(d, "notificationTitle", _notificationTitle);
    readText(d, "notificationImageUrl", _notificationImageUrl);
    readText(d, "notificationUrl", _notificationUrl);
    readText(d, "actionLink", _actionLink);
    readText(d, "actionLinkName", _actionLinkName);
    _date = serverDate(d, "date");
}

int32_t ZVNetworkNotification::notificationTypeForString(const std::optional<std::string>& type) {
    if (!type) return -1;
    // The match is exact and case-sensitive: "text/html; charset=utf-8" gives -1.
    if (*type == "text/html") return 1;
    if (*type == "text/plain") return 0;
    return -1;
}
