# Locates the JUCE tree and the fonts that scripts/setup fetched into .cache/.
set(GLIMMERBAR_CACHE_DIR "${CMAKE_SOURCE_DIR}/.cache" CACHE PATH "Folder holding the fetched dependencies")
set(GLIMMERBAR_JUCE_DIR "${GLIMMERBAR_CACHE_DIR}/juce" CACHE PATH "JUCE 8 source tree")
set(GLIMMERBAR_FONTS_DIR "${GLIMMERBAR_CACHE_DIR}/fonts" CACHE PATH "Folder with the embedded TTF files")

if(NOT EXISTS "${GLIMMERBAR_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found in ${GLIMMERBAR_JUCE_DIR}: run scripts/setup first")
endif()

add_subdirectory("${GLIMMERBAR_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

set(GLIMMERBAR_FONT_FILES
    "${GLIMMERBAR_FONTS_DIR}/Inter-Regular.ttf"
    "${GLIMMERBAR_FONTS_DIR}/Inter-Medium.ttf"
    "${GLIMMERBAR_FONTS_DIR}/DMMono-Light.ttf"
    "${GLIMMERBAR_FONTS_DIR}/DMMono-Regular.ttf")

foreach(font IN LISTS GLIMMERBAR_FONT_FILES "${GLIMMERBAR_FONTS_DIR}/OFL.txt")
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "Font ${font} missing: run scripts/setup first")
    endif()
endforeach()
