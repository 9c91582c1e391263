# Scenario files: every tests/scenarios/*.scenario runs through glimmerbar-sim, and what it prints
# must equal the *.expected file beside it. They are the record of how the app speaks to the device.
set(glimmerbar_scenario_dir "${CMAKE_CURRENT_LIST_DIR}")
file(GLOB glimmerbar_scenarios CONFIGURE_DEPENDS "${glimmerbar_scenario_dir}/*.scenario")

foreach(scenario IN LISTS glimmerbar_scenarios)
    get_filename_component(name "${scenario}" NAME_WE)
    add_test(NAME scenario.${name}
        COMMAND ${CMAKE_COMMAND}
            -DRUNNER=$<TARGET_FILE:glimmerbar-sim>
            -DSCENARIO=${scenario}
            -DEXPECTED=${glimmerbar_scenario_dir}/${name}.expected
            -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/scenarios/${name}.actual
            -P ${glimmerbar_scenario_dir}/CompareScenario.cmake)
    set_tests_properties(scenario.${name} PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})
endforeach()

# Each RGB model runs the reference script of the classic device: the same pictures, other bytes.
file(GLOB glimmerbar_model_scenarios CONFIGURE_DEPENDS "${glimmerbar_scenario_dir}/rgb-*.scenario")

foreach(scenario IN LISTS glimmerbar_model_scenarios)
    get_filename_component(name "${scenario}" NAME_WE)

    if(name STREQUAL "rgb-classic" OR name STREQUAL "rgb-daw-port")
        continue()
    endif()

    add_test(NAME scenario-pictures.${name}
        COMMAND ${CMAKE_COMMAND}
            -DREFERENCE=${glimmerbar_scenario_dir}/rgb-classic.expected
            -DOTHER=${glimmerbar_scenario_dir}/${name}.expected
            -P ${glimmerbar_scenario_dir}/ComparePictures.cmake)
    set_tests_properties(scenario-pictures.${name} PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})
endforeach()

# The runner's own parsing and error reporting.
add_executable(scenario_tests "${glimmerbar_scenario_dir}/ScenarioRunnerTest.cpp")
target_link_libraries(scenario_tests PRIVATE glimmerbar_scenario glimmerbar_test_main GTest::gtest)
glimmerbar_discover_tests(scenario_tests)
glimmerbar_precompile_headers(scenario_tests REUSE_FROM glimmerbar_test_main)
add_dependencies(glimmerbar_tests scenario_tests)
