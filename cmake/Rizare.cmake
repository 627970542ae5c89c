# Shared build helpers: one static library per source folder, one test executable per
# test folder, one benchmark executable per benchmark file.

set(RIZARE_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)
set(RIZARE_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

option(RIZARE_WERROR "Treat compiler warnings as errors (the normal CI build does)" OFF)
option(RIZARE_LINE_TABLES "Debug information: line tables only (the normal CI build)" OFF)
set(RIZARE_UNITY_BATCH 0 CACHE STRING
    "Compile each target's sources in batches of this many (CI: 32; 0 or 1: file by file)")

function(rizare_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${RIZARE_WERROR}>:-Werror>)
endfunction()

# Sanitizer and build-speed options of a build folder (directory-wide, so every target of the
# folder gets them). The sanitizer folders are built for their test runs, not for a debugger:
# -O1 keeps the sanitizers' overhead down and compiles faster than -O2, and line tables
# (-g1) are all that a sanitizer report needs for its stack traces, at a fraction of the
# compile and link time of full debug information.
function(rizare_apply_build_options)
    if(RIZARE_SANITIZE STREQUAL "address")
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    elseif(RIZARE_SANITIZE STREQUAL "thread")
        add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
        add_link_options(-fsanitize=thread)
    elseif(NOT RIZARE_SANITIZE STREQUAL "")
        message(FATAL_ERROR "RIZARE_SANITIZE must be empty, 'address' or 'thread'")
    endif()
    if(NOT RIZARE_SANITIZE STREQUAL "" AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            add_compile_options(-O1 -gline-tables-only)
        else()
            add_compile_options(-O1 -g1)
        endif()
    elseif(RIZARE_LINE_TABLES)
        # CI's normal build: its test binaries need stack traces, not a debugger's view, and
        # line tables compile about a third faster than full debug information.
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            add_compile_options(-gline-tables-only)
        else()
            add_compile_options(-g1)
        endif()
    endif()
    # The fuzz folder: every library carries the fuzzer's coverage; the targets link libFuzzer.
    if(RIZARE_BUILD_FUZZ)
        if(NOT RIZARE_SANITIZE STREQUAL "address")
            message(FATAL_ERROR "RIZARE_BUILD_FUZZ needs -DRIZARE_SANITIZE=address")
        endif()
        add_compile_options(-fsanitize=fuzzer-no-link)
        # clang warns about other things than gcc: the normal (gcc) build holds the code to
        # zero warnings; here they stay warnings (appended last, after any -Werror).
        set(CMAKE_CXX_COMPILE_OBJECT "${CMAKE_CXX_COMPILE_OBJECT} -Wno-error" PARENT_SCOPE)
    endif()
    if(RIZARE_UNITY_BATCH GREATER 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A batch includes its sources as files; gcc then takes a source's class that holds a
        # type of the source's own anonymous namespace for a header's, and warns.
        add_compile_options(-Wno-subobject-linkage)
    endif()
    rizare_use_fast_linker()
endfunction()

# lld links the test executables (each a few hundred MB of static libraries with debug
# information) in about a third of the default linker's time.
function(rizare_use_fast_linker)
    find_program(RIZARE_LLD ld.lld)
    if(RIZARE_LLD AND NOT RIZARE_LINKER STREQUAL "default")
        add_link_options(-fuse-ld=lld)
    endif()
endfunction()

# rizare_include_root(<target> [<folder or header>] [PREFIX <path>])
# Makes the target's headers includable by their path below src/ ("common/X.h"), below
# src/platform/ ("core/X.h") or, with PREFIX, by that path ("tools/plans/X.h"), and nothing
# else: the target exports a folder of the build tree that holds one link, named by that path,
# to its own source folder (default: the calling folder) or to a single header (an interface
# target of a contract that lower layers implement or observe). A library that links another one
# sees that one's headers (a PUBLIC link hands them on to its own dependents, a PRIVATE one
# does not); a header of a library it does not link is not found, so a lower layer that
# includes a higher one fails to compile.
function(rizare_include_root target)
    cmake_parse_arguments(A "" "PREFIX" "" ${ARGN})
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    if(A_UNPARSED_ARGUMENTS)
        set(folder ${A_UNPARSED_ARGUMENTS})
    endif()
    if(A_PREFIX)
        set(rel ${A_PREFIX})
    else()
        file(RELATIVE_PATH rel ${RIZARE_SRC_ROOT}/platform ${folder})
        if(rel MATCHES "^\\.\\.")
            file(RELATIVE_PATH rel ${RIZARE_SRC_ROOT} ${folder})
        endif()
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A relative link: the compiler sees only paths below the build folder, which stays under
    # the source root (ccache's base folder), so compile lines match between worktrees.
    file(RELATIVE_PATH target_path ${parent} ${folder})
    file(CREATE_LINK ${target_path} ${root}/${rel} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# rizare_library(<name> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Every .cpp below the calling folder belongs to the library. Its headers are included by
# their path below src/ ("common/X.h") or below src/platform/ ("core/X.h"), and only by code
# that links the library (see rizare_include_root).
function(rizare_library name)
    cmake_parse_arguments(A "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex IN LISTS A_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    add_library(${name} STATIC ${srcs})
    rizare_include_root(${name})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
    rizare_warnings(${name})
endfunction()

# CTest's bound on a test program, which only tells a program that hangs from one that ends: every
# wait inside the tests has a bound of its own. The suite runs side by side (-j 8) on machines
# busy with other work, where a program that takes 46 s alone (the shell's screens) takes ten
# times that, and under a sanitizer three or four times more again.
if(RIZARE_SANITIZE STREQUAL "")
    set(RIZARE_TEST_TIMEOUT 1200)
else()
    set(RIZARE_TEST_TIMEOUT 3600)
endif()

# rizare_test(<name> LIBS ... LABELS ... [SOURCES ...])
# Without SOURCES every .cpp below the calling folder is a test source.
function(rizare_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "LIBS;LABELS;SOURCES" ${ARGN})
    if(A_SOURCES)
        set(srcs ${A_SOURCES})
    else()
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT ${RIZARE_TEST_TIMEOUT})
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_LIBS} test_support GTest::gtest GTest::gmock)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    rizare_warnings(${name})
    # One umbrella target per label (tests_core, tests_threads, ...) so that a build can
    # make just the executables a label selects (the ThreadSanitizer run builds tests_threads),
    # and tests_all for every test (the AddressSanitizer run: no application, tools or
    # benchmarks it does not run).
    foreach(label IN LISTS A_LABELS ITEMS all)
        if(NOT TARGET tests_${label})
            add_custom_target(tests_${label})
        endif()
        add_dependencies(tests_${label} ${name})
    endforeach()
    # One CTest test per executable: labels stay whole and a sanitizer run starts each
    # process once. --gtest_brief keeps the log to failures.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    # The test main checks the labels against what the suite did (see tests/support/Wait.h).
    string(REPLACE ";" "," label_list "${A_LABELS}")
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                                            ENVIRONMENT "RIZARE_TEST_LABELS=${label_list}")
endfunction()

# rizare_bench(<name> SOURCES ... LIBS ...)
function(rizare_bench name)
    cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    rizare_warnings(${name})
endfunction()

# Every target defined below `dir`, subfolders included.
function(rizare_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        rizare_targets_below(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# rizare_batch_sources(): with RIZARE_UNITY_BATCH > 1, each library's and executable's .cpp
# sources are compiled in batches of that many: a generated file per batch includes them, so
# the headers they share are read once per batch (CI's cold builds take about half the time).
# The batch files include the sources by a path relative to themselves, so they are the same in
# every clone and ccache finds a batch compiled in another clone. A source with compile
# settings of its own is compiled alone. Names private to a source file must be unique within
# its target. Called once, after every target is defined.
function(rizare_batch_sources)
    if(NOT RIZARE_UNITY_BATCH GREATER 1)
        return()
    endif()
    rizare_targets_below(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set(alone)
        set(batched)
        foreach(src IN LISTS sources)
            if(src MATCHES "\\$<" OR NOT src MATCHES "\\.cpp$")
                list(APPEND alone ${src})
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${src})
                set(src ${source_dir}/${src})
            endif()
            set(own_settings FALSE)
            foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
                get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${property})
                if(value)
                    set(own_settings TRUE)
                endif()
            endforeach()
            if(own_settings)
                list(APPEND alone ${src})
            else()
                list(APPEND batched ${src})
            endif()
        endforeach()
        list(LENGTH batched count)
        if(count LESS 2)
            continue()
        endif()
        set(folder ${binary_dir}/CMakeFiles/${target}.batches)
        set(files)
        set(content "")
        set(done 0)
        foreach(src IN LISTS batched)
            file(RELATIVE_PATH rel ${folder} ${src})
            string(APPEND content "#include \"${rel}\"\n")
            math(EXPR done "${done} + 1")
            math(EXPR in_batch "${done} % ${RIZARE_UNITY_BATCH}")
            # A batch is written when it is full, and the last one with what is left.
            if(in_batch EQUAL 0 OR done EQUAL count)
                math(EXPR index "(${done} - 1) / ${RIZARE_UNITY_BATCH}")
                set(file ${folder}/batch_${index}.cpp)
                file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
                list(APPEND files ${file})
                set(content "")
            endif()
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${files})
    endforeach()
endfunction()
