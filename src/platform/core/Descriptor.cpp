/*
 * Closes a held descriptor and marks it empty, so repeating is harmless.
 */
#include "core/Descriptor.h"

#include <unistd.h>

namespace core {

void Descriptor::reset() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

} // namespace core
