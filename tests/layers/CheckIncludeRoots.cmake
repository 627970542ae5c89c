# cmake -DBUILD_DIR=<build folder> "-DPROBES=<target>|<forbidden header>;..." -P CheckIncludeRoots.cmake
# Builds each probe target and passes when each fails on its forbidden header and on nothing
# before it (a probe that compiles, or stops at another header, fails the test).
set(failures "")
foreach(probe IN LISTS PROBES)
    string(REPLACE "|" ";" fields "${probe}")
    list(GET fields 0 target)
    list(GET fields 1 forbidden)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    string(REPLACE "." "\\." pattern "${forbidden}")
    # gcc: "fatal error: a/b.h: No such file or directory"; clang: "fatal error: 'a/b.h' file not found"
    set(pattern "fatal error: '?${pattern}'?:? (No such file or directory|file not found)")
    string(REGEX MATCHALL "fatal error: [^\n]*" errors "${out}${err}")
    list(LENGTH errors count)
    if(rc EQUAL 0)
        string(APPEND failures "${target}: compiled, so ${forbidden} was found\n")
    elseif(NOT count EQUAL 1 OR NOT "${out}${err}" MATCHES "${pattern}")
        string(APPEND failures "${target}: did not fail on ${forbidden} alone:\n${out}${err}\n")
    else()
        message(STATUS "${target}: ${forbidden} not found, as it must be")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
