rizare_bench(bench_chart SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chart/ChartBench.cpp LIBS common)
