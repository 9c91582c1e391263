# Fuzz targets. In a fuzzer build (GLIMMERBAR_BUILD_FUZZERS, clang) each is a libFuzzer program and
# ctest runs it for GLIMMERBAR_FUZZ_SECONDS from its seed corpus and its regression inputs
# (fuzz.NAME). In every other build each is a plain program that replays those inputs once
# (fuzz_replay.NAME), so a crash found once stays fixed.
set(glimmerbar_fuzz_dir "${CMAKE_CURRENT_LIST_DIR}")
set(GLIMMERBAR_FUZZ_SECONDS 20 CACHE STRING "Length of each ctest fuzz run")

function(glimmerbar_add_fuzzer name source)
    set(inputs "${glimmerbar_fuzz_dir}/seeds/${name}" "${glimmerbar_fuzz_dir}/regressions/${name}")

    if(GLIMMERBAR_BUILD_FUZZERS)
        add_executable(fuzz_${name} "${glimmerbar_fuzz_dir}/${source}")
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME fuzz.${name}
            COMMAND "${glimmerbar_fuzz_dir}/run_fuzzer.sh" $<TARGET_FILE:fuzz_${name}> ${name}
                    ${GLIMMERBAR_FUZZ_SECONDS} "${CMAKE_BINARY_DIR}/fuzz")
        math(EXPR timeout "${GLIMMERBAR_FUZZ_SECONDS} + 300")
        set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT ${timeout})
        add_dependencies(glimmerbar_fuzzers fuzz_${name})
    else()
        add_executable(fuzz_${name} "${glimmerbar_fuzz_dir}/${source}" "${glimmerbar_fuzz_dir}/ReplayMain.cpp")
        add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name} ${inputs})
        add_dependencies(glimmerbar_tests fuzz_${name})
        set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT ${GLIMMERBAR_TEST_TIMEOUT})
    endif()

    target_include_directories(fuzz_${name} PRIVATE "${glimmerbar_fuzz_dir}")
    glimmerbar_precompile_headers(fuzz_${name} REUSE_FROM glimmerbar_core)
    target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
endfunction()

if(GLIMMERBAR_BUILD_FUZZERS)
    add_custom_target(glimmerbar_fuzzers)
endif()

glimmerbar_add_fuzzer(decoder DecoderFuzzer.cpp glimmerbar_core)
glimmerbar_add_fuzzer(state StateFuzzer.cpp glimmerbar_processor)
glimmerbar_add_fuzzer(settings SettingsFuzzer.cpp glimmerbar_app)
glimmerbar_add_fuzzer(scenario ScenarioFuzzer.cpp glimmerbar_scenario)
