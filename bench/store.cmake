find_package(SQLite3 REQUIRED)
# The object store against the same work written as plain SQLite statements.
rizare_bench(bench_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/StoreBench.cpp
    LIBS platform_store SQLite::SQLite3)
