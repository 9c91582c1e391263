# The editor in the real application window, driven with xdotool under the test display.
add_test(NAME gui_editor_end_to_end
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/editor_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>)
glimmerbar_app_run_test(gui_editor_end_to_end 120)
