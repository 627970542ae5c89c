#include "ui/MainThreadCheck.h"

#include "core/Abort.h"
#include "core/RunLoop.h"

#include <string>

namespace ui {

bool mainThreadChecksEnabled() {
#ifdef RIZARE_THREAD_CHECKS
    return true;
#else
    return false;
#endif
}

void checkMainThread([[maybe_unused]] const char* what) {
#ifdef RIZARE_THREAD_CHECKS
    if (core::RunLoop::isMainThread()) return;
    // The main thread is the one that first asked for the main run loop; before anyone has,
    // this thread is it.
    core::RunLoop::main();
    if (core::RunLoop::isMainThread()) return;
    core::abortWithBacktrace((std::string(what) + " used off the main thread").c_str());
#endif
}

} // namespace ui
