# The web-service client: sample-trace decoders, the typed answers of every call, and the
# leaderboard's cached answers.
rizare_fuzz(trace_decoders_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network/TraceDecodersFuzzer.cpp
    LIBS zv_network)
rizare_fuzz(web_answers_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network/WebAnswersFuzzer.cpp
    LIBS zv_network)
rizare_fuzz(leaderboard_cache_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network/LeaderboardCacheFuzzer.cpp
    LIBS zv_leaderboard zv_network)
