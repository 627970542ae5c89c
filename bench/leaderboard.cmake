# The full leaderboard scrolled from its first entry to its last (5,000 entries, pages from the
# loopback fake of the web service), each frame drawn at scale 2.
rizare_bench(bench_leaderboard
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/leaderboard/ScrollBench.cpp
    LIBS zv_leaderboard_screens zv_leaderboard zv_network fake_webservice platform_device platform_ui)
add_dependencies(bench_leaderboard package_resources)
