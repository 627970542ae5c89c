// Bytes as a sensor trace file; a trace that reads must write back as text that reads again
// and writes the same text.
#include "device/Trace.h"
#include "support/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    auto read = device::Trace::parse(fuzzsupport::text(bytes, size));
    if (!read.trace) return 0;
    const std::string text = read.trace->toText();
    auto again = device::Trace::parse(text);
    if (!again.trace || again.trace->toText() != text) std::abort();
    return 0;
}
