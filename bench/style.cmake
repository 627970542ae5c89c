find_package(PkgConfig REQUIRED)
pkg_check_modules(STYLE_BENCH_YAML REQUIRED IMPORTED_TARGET yaml-0.1)
rizare_bench(bench_style SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/style/StyleSheetBench.cpp
    LIBS stylesheet platform_ui PkgConfig::STYLE_BENCH_YAML)
