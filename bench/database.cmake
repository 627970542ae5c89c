find_package(SQLite3 REQUIRED)
rizare_bench(bench_database
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/database/StatisticsBench.cpp
    LIBS app_database SQLite::SQLite3)
