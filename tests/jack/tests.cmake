# The real application and the stand-in devices on a private JACK dummy server.
add_test(NAME jack_end_to_end
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/jack_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
            $<TARGET_FILE:glimmerbar-jack-device> "${CMAKE_CURRENT_LIST_DIR}/../scenarios/takeover.expected")
set_tests_properties(jack_end_to_end PROPERTIES TIMEOUT 400 RUN_SERIAL TRUE)
