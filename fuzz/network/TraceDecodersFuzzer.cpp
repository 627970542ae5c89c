// Random bytes into every sample-trace decoder, as trace bytes and as Base64 text; and the
// Base64 writer's lines must read back as the bytes they were made of.
#include "frameworks/me-area/libs/network/trace/DataBase64.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);

    (void)ZVFTraceConverter::decodeGPSTraceData(data);
    (void)ZVFTraceConverter::decodeHeartrateTraceData(data);
    (void)ZVFTraceConverter::decodeCadenceTraceData(data);
    (void)ZVFTraceConverter::decodeSpeedTraceData(data);

    (void)ZVFTraceConverter::dataForBase64String(data);
    (void)ZVFTraceConverter::decodeGPSTraces(data);
    (void)ZVFTraceConverter::decodeHeartrateTraces(data);
    (void)ZVFTraceConverter::decodeCadenceTrace(data);
    (void)ZVFTraceConverter::decodeSpeedTrace(data);

    // The bytes as a trace in Base64 lines, as the service would send them.
    const unsigned lineLength = size > 0 ? bytes[0] % 100 : 76;
    const std::string text = DataBase64::base64EncodingWithLineLength(data, lineLength);
    auto back = ZVFTraceConverter::dataForBase64String(text);
    if (!back || *back != data) std::abort();
    (void)ZVFTraceConverter::decodeHeartrateTraces(text);
    (void)ZVFTraceConverter::decodeGPSTraces(text);
    return 0;
}
