#pragma once
#include "core/NotificationCenter.h"

#include <string>

// Attaches one value to a notification, under the user-info key "userObject".
struct NotificationCenterUserObject {
    // Posts on `center` with user info {"userObject": userObject}, or with no user info when
    // userObject is null.
    static void postNotificationNameObjectUserObject(core::NotificationCenter& center,
                                                     const std::string& name, const void* object,
                                                     const core::Value& userObject);
};
