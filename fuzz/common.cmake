# Text that other programs hand the application: the query of a URL that opens it, or of the
# redirect that ends a social network's login.
rizare_fuzz(url_query_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/common/UrlQueryFuzzer.cpp LIBS common platform_sdk)
