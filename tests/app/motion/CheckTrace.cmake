# cmake -DPLAY_TRACE=<tool> -DTRACE=<file> -P CheckTrace.cmake
# Plays the trace through the motion-detection module and compares the count on the tool's
# last line with the trace's "# expect N" line.
file(STRINGS ${TRACE} expect_lines REGEX "^# expect [0-9]+")
if(NOT expect_lines)
    message(FATAL_ERROR "${TRACE}: no '# expect N' line")
endif()
list(GET expect_lines -1 expect_line)
string(REGEX REPLACE "^# expect ([0-9]+).*" "\\1" expected "${expect_line}")
execute_process(COMMAND ${PLAY_TRACE} ${TRACE} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "play_trace failed (${rc}): ${err}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" last "${out}")
if(NOT last STREQUAL expected)
    message(FATAL_ERROR "${TRACE}: counted '${last}', expected ${expected}\n${out}")
endif()
