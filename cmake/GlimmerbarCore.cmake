# Helpers for targets that link the system's code library (the app's shared code).

# Gives `target` everything needed to use the code library: the library itself, the JUCE
# module headers and the same compile definitions, without compiling JUCE a second time.
function(glimmerbar_link_core target)
    target_link_libraries(${target} PRIVATE Glimmerbar
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Glimmerbar,INCLUDE_DIRECTORIES>
        "${CMAKE_SOURCE_DIR}/source")
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Glimmerbar,COMPILE_DEFINITIONS>)
    target_compile_definitions(${target} PRIVATE $<$<BOOL:${CMAKE_BUILD_TYPE}>:NDEBUG=1>)
endfunction()
