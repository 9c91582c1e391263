# Includes point down the layers only.
add_test(NAME layers COMMAND "${CMAKE_SOURCE_DIR}/scripts/check-layers" "${CMAKE_SOURCE_DIR}")

# The shipped app carries none of the test-only code (simulated devices, the Launchpad model).
add_test(NAME app_contains_no_test_code
    COMMAND sh -c "! nm -C \"$0\" | grep -qE 'glim::(SimulatedMidiDevices|LaunchpadModel)'"
            $<TARGET_FILE:Glimmerbar_Standalone>)
