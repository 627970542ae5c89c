# Files of the application package and of downloads: style sheets, layouts, strings, data
# models, sensor traces, training plans.
rizare_fuzz(stylesheet_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/StyleSheetFuzzer.cpp
    LIBS stylesheet platform_ui)
rizare_fuzz(layout_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/LayoutFuzzer.cpp LIBS platform_ui)
rizare_fuzz(strings_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/StringsFuzzer.cpp LIBS common)
rizare_fuzz(data_model_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/DataModelFuzzer.cpp
    LIBS zv_database)
rizare_fuzz(trace_file_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/TraceFileFuzzer.cpp
    LIBS platform_device)
rizare_fuzz(plan_file_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/PlanFileFuzzer.cpp LIBS plan_files)
