# A sanitizer build's folder gets the runtimes' options with this folder's suppressions, as
# sanitizer-options.sh: scripts/test and scripts/sanitize take them from there.
if(NOT glimmerbar_sanitize_list STREQUAL "")
    set(GLIMMERBAR_SUPPRESSIONS_DIR "${CMAKE_CURRENT_LIST_DIR}")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/options.sh.in" "${CMAKE_BINARY_DIR}/sanitizer-options.sh" @ONLY)
endif()
