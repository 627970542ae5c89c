/*
 * Wraps what core::now() returns in a Date.
 */
#include "core/Date.h"

#include "core/Clock.h"

namespace core {

Date Date::now() {
    return Date(core::now());
}

} // namespace core
