# Unity build of our own code: each library and test program compiles its sources in batches of up
# to eight, one translation unit a batch, so that what they share (JUCE's and GoogleTest's
# templates, our headers' inline code) is compiled and optimised once a batch instead of once a
# file. JUCE's modules are left alone: each is a single translation unit already.
#
# A file whose file-local names (an anonymous namespace's, a static function's) clash with another
# file's of its target is compiled on its own: SKIP_UNITY_BUILD_INCLUSION in the folder that adds
# it. GLIMMERBAR_UNITY_BUILD=OFF compiles every file on its own, which also shows a source that
# leans on what an earlier file of its batch included.
option(GLIMMERBAR_UNITY_BUILD "Compile our own sources in batches" ON)

# glimmerbar_unity_build(TARGET...): the targets compile their sources in batches.
#
# A batch includes its files by their absolute paths, which __FILE__ (GoogleTest's failure
# messages) would then carry: they are written from the repository's top instead, so that a build
# in another clone finds the batch in the compiler cache.
function(glimmerbar_unity_build)
    if(GLIMMERBAR_UNITY_BUILD)
        set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # GCC takes a batch's files for headers and warns of every test whose fixture lives in
        # its file's anonymous namespace, which is right in a file of its own and in a batch.
        foreach(target IN LISTS ARGN)
            if(NOT MSVC)
                target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
            endif()
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
            endif()
        endforeach()
    endif()
endfunction()
