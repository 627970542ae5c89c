/*
 * Passes only path and method on; answer handling stays inherited.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLogout.h"

ZVServerRequestLogout::ZVServerRequestLogout()
    : ZVServerOperation("/auth/logout", "POST", std::nullopt) {}
