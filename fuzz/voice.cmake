# Downloaded voice packs (zip archives).
rizare_fuzz(voice_pack_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/voice/VoicePackFuzzer.cpp
    LIBS module_framework)
