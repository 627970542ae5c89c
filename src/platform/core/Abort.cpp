/*
 * Flushes the message before the stack goes straight to descriptor 2, so the two stay in order.
 */
#include "core/Abort.h"

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>

namespace core {

void abortWithBacktrace(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, 2);
    std::abort();
}

} // namespace core
