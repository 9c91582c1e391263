# Includes point down the layers only.
add_test(NAME layers COMMAND "${CMAKE_SOURCE_DIR}/scripts/check-layers" "${CMAKE_SOURCE_DIR}")
set_tests_properties(layers PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})

# The shipped app carries none of the test-only code (simulated devices, the Launchpad model).
add_test(NAME app_contains_no_test_code
    COMMAND sh -c "! nm -C \"$0\" | grep -qE 'glim::(SimulatedMidiDevices|LaunchpadModel)'"
            $<TARGET_FILE:Glimmerbar_Standalone>)
set_tests_properties(app_contains_no_test_code PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})

# Every test has a time limit (a hang fails fast instead of stalling the run), this one included.
add_test(NAME every_test_has_a_time_limit
    COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -P "${CMAKE_CURRENT_LIST_DIR}/CheckTimeouts.cmake")
set_tests_properties(every_test_has_a_time_limit PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})
