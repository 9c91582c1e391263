# Sanitizer and fuzzer builds (clang), each in a build folder of its own:
#   GLIMMERBAR_SANITIZERS   e.g. "address,undefined" or "thread": every target is built with them.
#   GLIMMERBAR_BUILD_FUZZERS ON: also instruments for libFuzzer and builds the fuzz targets
#                            (tests/fuzz) instead of their plain replay programs.
set(GLIMMERBAR_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize= list for every target")
option(GLIMMERBAR_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

set(glimmerbar_sanitize_list "${GLIMMERBAR_SANITIZERS}")

if(GLIMMERBAR_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "GLIMMERBAR_BUILD_FUZZERS needs clang (libFuzzer)")
    endif()
    if(glimmerbar_sanitize_list STREQUAL "")
        set(glimmerbar_sanitize_list "address,undefined")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(NOT glimmerbar_sanitize_list STREQUAL "")
    # Frame pointers and line tables for readable reports; nothing more of the debug information,
    # which would only make the build slower.
    add_compile_options(-fsanitize=${glimmerbar_sanitize_list} -fno-omit-frame-pointer
                        $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g>)
    add_link_options(-fsanitize=${glimmerbar_sanitize_list})

    # The instrumented programs with their line tables link several times faster with LLVM's linker
    # than with GNU ld (scripts/setup --tests installs it).
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        find_program(GLIMMERBAR_LLD NAMES ld.lld-14 ld.lld)
        if(GLIMMERBAR_LLD)
            add_link_options(--ld-path=${GLIMMERBAR_LLD})
        endif()
    endif()
endif()
