# Precompiled headers: JUCE's module headers (and GoogleTest's in the test programs) are parsed
# once instead of in each of the ~100 translation units that include them.
#
# There are two: JUCE's headers, made by glimmerbar_core and used by every other library and by
# the tools and fuzz targets; and JUCE's with GoogleTest's, made by glimmerbar_test_main and used
# by the test programs. A precompiled header is made by a library of few sources, so that its
# users start soon, and by the target of fewest compile definitions, as a user may add
# definitions (the editor's binary data, GoogleTest's) but never lack one. It also records
# whether the code is position-independent, so the programs that use one compile their own
# sources with -fPIC like the libraries instead of -fPIE; they still link as PIE.
option(GLIMMERBAR_PRECOMPILED_HEADERS "Precompile JUCE's and GoogleTest's headers" ON)

set(GLIMMERBAR_PRECOMPILED_JUCE_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_gui_extra/juce_gui_extra.h>)

# glimmerbar_precompile_headers(TARGET [HEADERS HEADER...]): TARGET precompiles JUCE's headers and
# the further HEADERS.
# glimmerbar_precompile_headers(TARGET REUSE_FROM OTHER): TARGET uses OTHER's precompiled header.
function(glimmerbar_precompile_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "REUSE_FROM" "HEADERS")
    if(NOT GLIMMERBAR_PRECOMPILED_HEADERS)
        return()
    endif()

    if(arg_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
    else()
        target_precompile_headers(${target} PRIVATE ${GLIMMERBAR_PRECOMPILED_JUCE_HEADERS} ${arg_HEADERS})
    endif()

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
    endif()

    # What ccache needs to cache compilations that make or use a precompiled header (scripts/build
    # sets its sloppiness to match): GCC names the header in its preprocessed output, and clang
    # leaves the time stamps out of it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()
