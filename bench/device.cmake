# Reading a sensor trace as large as one may be, of the shortest lines: the bytes its reading
# takes at the peak for each byte of the file.
rizare_bench(bench_device
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/device/TraceReadBench.cpp
    LIBS platform_device)
