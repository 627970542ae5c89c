# 1,000 small calls through the request engine to the loopback fake of the web service,
# against the same requests sent with plain libcurl on one reused handle.
find_package(CURL REQUIRED)
rizare_bench(bench_network
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network/NetworkBench.cpp
    LIBS zv_network fake_webservice platform_device CURL::libcurl)
