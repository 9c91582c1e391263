# ThreadSanitizer intercepts malloc and pthread_mutex_lock itself: the --wrap accounting below
# cannot be linked beside it, so a TSan build has no allocation test.
if(GLIMMERBAR_SANITIZERS MATCHES "thread")
    message(STATUS "ThreadSanitizer build: the allocation test is left out")
    return()
endif()

# Heap and lock accounting of the audio callback, of the engine's and the editor's ticks and of the
# crash report. Global operator new is replaced in this program only; the C allocator and the mutex
# lock are wrapped for the code linked into it, which includes JUCE's containers (they allocate with
# malloc, not new).
add_executable(alloc_tests "${CMAKE_CURRENT_LIST_DIR}/AllocationTest.cpp")
target_link_libraries(alloc_tests PRIVATE glimmerbar_app glimmerbar_editor glimmerbar_engine glimmerbar_processor glimmerbar_testing
    glimmerbar_test_main GTest::gtest)
target_link_options(alloc_tests PRIVATE
    "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=pthread_mutex_lock")
# The editor's tick is measured in a window on the test display, the JACK cycle on a JACK dummy
# server.
glimmerbar_discover_tests(alloc_tests DISPLAY "TickResources.*" JACKD "JackCycleResources.*")
glimmerbar_precompile_headers(alloc_tests REUSE_FROM glimmerbar_test_main)
add_dependencies(glimmerbar_tests alloc_tests)
