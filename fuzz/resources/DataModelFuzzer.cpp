// Bytes as a data-model file (the entities of a per-class store).
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string error;
    (void)ZVDatabaseModelFile::parse(fuzzsupport::text(bytes, size), "Fuzzed", &error);
    return 0;
}
