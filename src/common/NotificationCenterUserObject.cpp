/*
 * Wraps one value in a user-info dictionary and posts it, so that a receiver can fetch it under
 * the same key, core::kUserObjectKey.
 */
#include "common/NotificationCenterUserObject.h"

void NotificationCenterUserObject::postNotificationNameObjectUserObject(core::NotificationCenter& center,
                                                                        const std::string& name,
                                                                        const void* object,
                                                                        const core::Value& userObject) {
    core::Dictionary userInfo;
    if (!userObject.isNull()) userInfo.emplace(core::kUserObjectKey, userObject);
    // The dictionary is local and not used again, so it is moved.
    center.post(name, object, std::move(userInfo));
}
