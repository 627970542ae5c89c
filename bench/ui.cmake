rizare_bench(bench_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/RenderBench.cpp LIBS platform_ui)
# The window's frames (the screen drawn into kept pixels) on a phone and a tablet at scale 2,
# the application's training screen included.
rizare_bench(bench_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window/WindowFrameBench.cpp
    LIBS app_shell platform_host)
add_dependencies(bench_window package_resources package_store)
