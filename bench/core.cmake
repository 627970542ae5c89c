rizare_bench(bench_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/RunLoopBench.cpp LIBS platform_core)
