// Bytes as a layout resource: classes, frames, properties, outlets and actions, built through
// the reflection of the platform's views (an unknown name must stop the load, not crash it).
#include "support/FuzzSupport.h"

#include "core/RunLoop.h"
#include "ui/Layout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    core::RunLoop::main(); // views are for the main thread
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    (void)ui::Layout::parse(std::string(fuzzsupport::text(bytes, size)), nullptr, "Fuzzed.layout");
    return 0;
}
