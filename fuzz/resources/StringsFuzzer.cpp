// Bytes as a strings file (a language's texts, shipped or from a downloaded voice pack).
#include "common/BundleStrings.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string error;
    (void)BundleStrings::parse(fuzzsupport::text(bytes, size), &error);
    return 0;
}
