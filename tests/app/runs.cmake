# The real application binary, started under the test display.
add_test(NAME app_end_to_end
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/app_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>)
glimmerbar_app_run_test(app_end_to_end 180)

# The real application on damaged settings files and saved states.
add_test(NAME app_bad_files
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/bad_files_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>)
glimmerbar_app_run_test(app_bad_files 300)

# The real application's life cycle: no display, quit signals, second launch, crash report, dialogs.
add_test(NAME app_life_cycle
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/life_cycle_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>)
glimmerbar_app_run_test(app_life_cycle 300)

# The real application without a display: replies that cannot be written, a refused audio device
# type, a second window-less instance, quit signals while the shut-down hangs.
add_test(NAME app_headless
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/headless_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
            ${GLIMMERBAR_EXIT_ALREADY_RUNNING})
glimmerbar_app_run_test(app_headless 420)

# Quitting with a dialog open, checked for invalid memory accesses under valgrind.
foreach(dialog settings guide)
    add_test(NAME app_dialog_memory_${dialog}
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/dialog_memory_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone> ${dialog})
    glimmerbar_app_run_test(app_dialog_memory_${dialog} 300)
endforeach()
