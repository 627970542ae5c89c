#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include <string>

// POST "/auth/resetPassword": asks the service to mail a new password.
class ZVServerRequestResetPassword : public ZVServerOperation {
public:
    explicit ZVServerRequestResetPassword(const std::string& email);

    bool runsUserAuthenticationFailedBlock() const override { return false; }
};
