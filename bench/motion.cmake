# Repetition detectors: samples per second, and that as a multiple of real time at 50 Hz.
rizare_bench(bench_motion SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motion_bench.cpp LIBS app_motion)
