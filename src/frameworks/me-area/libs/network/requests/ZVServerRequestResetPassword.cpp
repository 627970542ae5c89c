/*
 * Builds the password reset request from an e-mail address, its only body field; answers are
 * handled by the base class.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestResetPassword.h"

#include "frameworks/me-area/libs/network/RequestBody.h"

namespace {

core::Dictionary resetBody(const std::string& email) {
    core::Dictionary body;
    zvnetwork_detail::setIfNotEmpty(body, "email", email);
    return body;
}

} // namespace

// The body is made by a helper because the base constructor takes it complete.
ZVServerRequestResetPassword::ZVServerRequestResetPassword(const std::string& email)
    : ZVServerOperation("/auth/resetPassword", "POST", resetBody(email)) {}
