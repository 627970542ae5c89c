// Bytes as the query of a URL that another program opens the application with.
#include "common/ZVAdXHandler.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    (void)ZVAdXHandler::parseQueryString(std::string(fuzzsupport::text(bytes, size)));
    return 0;
}
