# cmake -DPLAY_TRACE=<tool> -DWORK=<folder> -P CheckTraceRefused.cmake
# A trace with bad lines is refused as rizare refuses it: status 1, the first ten bad lines with
# the file's name and then how many more (one: in the singular), the name's controls escaped so
# that a name cannot retitle or clear the terminal.
string(ASCII 27 esc)
string(ASCII 7 bel)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(trace "${WORK}/bad-${esc}]0;owned${bel}.trace")
set(shown "${WORK}/bad-\\x1b]0;owned\\x07.trace")
set(text "version 1\n")
foreach(i RANGE 1 11)
    string(APPEND text "hello\n")
endforeach()
file(WRITE "${trace}" "${text}")

execute_process(COMMAND ${PLAY_TRACE} ${trace} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
    message(FATAL_ERROR "play_trace ended with ${rc}, not 1: ${err}")
endif()
foreach(said "${shown}:2: unknown line \"hello\"\n" "${shown}:11: unknown line \"hello\"\n"
             "${shown}: ... and 1 more bad line\n")
    string(FIND "${err}" "${said}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "play_trace did not say \"${said}\":\n${err}")
    endif()
endforeach()
string(FIND "${err}" "${esc}" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "the name's escape reached the terminal:\n${err}")
endif()
