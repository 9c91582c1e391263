# Runs one scenario and compares its output with the expected file; cmake -P script.
# The scenario goes in on standard input so that error lines name "<stdin>", not a local path.
# DISPLAY is removed: the runner must work without one.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${RUNNER}
    INPUT_FILE ${SCENARIO}
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)

# A Debug build of JUCE announces its version on the error stream; that line is not the runner's.
string(REGEX REPLACE "^JUCE v[0-9.]+\n" "" errors "${errors}")

# A failing run shows its status and error lines after its output.
if(NOT status EQUAL 0)
    string(APPEND actual "exit status: ${status}\n${errors}")
endif()

file(READ ${EXPECTED} expected)

if(NOT actual STREQUAL expected)
    file(WRITE ${ACTUAL} "${actual}")
    execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "Output of ${SCENARIO} differs from ${EXPECTED}; the run's output is in "
                        "${ACTUAL}\n${difference}")
endif()
