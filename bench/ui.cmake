rizare_bench(bench_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/RenderBench.cpp LIBS platform_ui)
