# Installs the build into a throw-away prefix and checks the result with the distribution's own
# validators, then asks the installed command for its version and usage.
add_test(NAME install_layout
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/install_test.sh"
            "${CMAKE_BINARY_DIR}" "${PROJECT_VERSION}" "${GLIMMERBAR_APP_ID}")
glimmerbar_app_run_test(install_layout 180)
