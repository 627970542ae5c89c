#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

// POST "/auth/logout" without a body.
class ZVServerRequestLogout : public ZVServerOperation {
public:
    ZVServerRequestLogout();
};
