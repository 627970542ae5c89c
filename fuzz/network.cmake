# The web-service client: sample-trace decoders and Base64 text from the service.
set(zv_network_dir ${RIZARE_SRC_ROOT}/frameworks/me-area/libs/network)
rizare_fuzz(trace_decoders_fuzzer
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network/TraceDecodersFuzzer.cpp
            ${zv_network_dir}/trace/ZVFTraceConverter.cpp
            ${zv_network_dir}/trace/Converter.cpp
            ${zv_network_dir}/trace/DataBase64.cpp
    LIBS platform_core)
