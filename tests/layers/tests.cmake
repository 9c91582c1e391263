# Includes point down the layers only.
add_test(NAME layers COMMAND "${CMAKE_SOURCE_DIR}/scripts/check-layers" "${CMAKE_SOURCE_DIR}")
