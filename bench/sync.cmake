# The workout sync of 1,000 workouts up and down against the loopback fake of the web service.
# Compare its time per workout with bench_network's BM_EngineCalls (1,000 plain calls).
rizare_bench(bench_sync
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sync/SyncBench.cpp
    LIBS app_server fake_webservice)
