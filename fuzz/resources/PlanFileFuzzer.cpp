// Bytes as a training-plan level file.
#include "support/FuzzSupport.h"
#include "tools/plans/PlanFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

// The error string is new for each input, and passing it lets the parser's error reporting run
// too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string error;
    (void)planfiles::parseLevel(fuzzsupport::text(bytes, size), 1, "Fuzzed.csv", &error);
    return 0;
}
