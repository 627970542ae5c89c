/*
 * Fills in the domain, so callers choose just code and message.
 */
#include "frameworks/me-area/libs/social/ZVSConstants.h"

core::Error ZVSMakeError(int code, std::string message) {
    return core::Error{ZVSErrorDomain, code, std::move(message), {}};
}
