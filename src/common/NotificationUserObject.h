#pragma once
#include "core/NotificationCenter.h"

// Reads the value attached with NotificationCenterUserObject.
struct NotificationUserObject {
    // The user info's "userObject" entry; null when the notification carries none.
    static core::Value userObject(const core::Notification& notification);
};
