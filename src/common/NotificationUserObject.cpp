/*
 * Looks up core::kUserObjectKey, the key the posting side writes, without changing the
 * notification.
 */
#include "common/NotificationUserObject.h"

core::Value NotificationUserObject::userObject(const core::Notification& notification) {
    auto it = notification.userInfo.find(core::kUserObjectKey);
    return it == notification.userInfo.end() ? core::Value() : it->second;
}
