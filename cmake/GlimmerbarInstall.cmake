# Installing Glimmerbar like a Linux desktop app, and packaging it as a .deb with CPack.
# Included before the source folder: the app's bundle id and its icon come from here.

include(GNUInstallDirs)

# The one reverse-DNS id: JUCE's bundle id, the desktop entry's, icon's and metainfo's file names.
set(GLIMMERBAR_APP_ID "com.glimmerbar.glimmerbar")
# The day the release named by the project's VERSION came out; change both together.
set(GLIMMERBAR_RELEASE_DATE "2026-12-13")
set(GLIMMERBAR_HOMEPAGE "https://glimmerbar.com" CACHE STRING "Project home page, named in the AppStream metadata")
set(GLIMMERBAR_PACKAGE_CONTACT "Glimmerbar developers" CACHE STRING "Maintainer field of the Debian package")

set(GLIMMERBAR_COMMAND_NAME "glimmerbar")
set(GLIMMERBAR_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${GLIMMERBAR_COMMAND_NAME}")
# Where the installed README is as seen from the installed command; the app names it in --help.
file(RELATIVE_PATH GLIMMERBAR_README_FROM_COMMAND
    "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${GLIMMERBAR_DOC_DIR}/README.md")

# The exit status of a window-less start while another instance runs, which the systemd unit does
# not restart on. Not one of 0 to 7, which systemd shows with the LSB's meanings.
set(GLIMMERBAR_EXIT_ALREADY_RUNNING 8)

# --- The icon: drawn as SVG, rendered to the 256 x 256 PNG that the window and the menus use ---
find_program(GLIMMERBAR_RSVG_CONVERT rsvg-convert REQUIRED)
set(GLIMMERBAR_ICON_SVG "${CMAKE_SOURCE_DIR}/resources/glimmerbar.svg")
set(GLIMMERBAR_ICON_PNG "${CMAKE_BINARY_DIR}/resources/glimmerbar.png")
add_custom_command(OUTPUT "${GLIMMERBAR_ICON_PNG}"
    COMMAND "${GLIMMERBAR_RSVG_CONVERT}" --width 256 --height 256 --output "${GLIMMERBAR_ICON_PNG}"
            "${GLIMMERBAR_ICON_SVG}"
    DEPENDS "${GLIMMERBAR_ICON_SVG}"
    COMMENT "Rendering the app icon"
    VERBATIM)
add_custom_target(glimmerbar_icon ALL DEPENDS "${GLIMMERBAR_ICON_PNG}")

# --- Desktop entry, AppStream metadata, man page: the id, version and date filled in ---
set(GLIMMERBAR_DESKTOP_FILE "${CMAKE_BINARY_DIR}/resources/${GLIMMERBAR_APP_ID}.desktop")
set(GLIMMERBAR_METAINFO_FILE "${CMAKE_BINARY_DIR}/resources/${GLIMMERBAR_APP_ID}.metainfo.xml")
set(GLIMMERBAR_MAN_PAGE "${CMAKE_BINARY_DIR}/resources/${GLIMMERBAR_COMMAND_NAME}.1")
configure_file("${CMAKE_SOURCE_DIR}/resources/glimmerbar.desktop.in" "${GLIMMERBAR_DESKTOP_FILE}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/resources/glimmerbar.metainfo.xml.in" "${GLIMMERBAR_METAINFO_FILE}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/resources/glimmerbar.1.in" "${GLIMMERBAR_MAN_PAGE}" @ONLY)

# --- Install rules ---
# JUCE names the app after the product; the command is its lower-case name.
install(PROGRAMS "$<TARGET_FILE:Glimmerbar_Standalone>"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME "${GLIMMERBAR_COMMAND_NAME}")
install(PROGRAMS "$<TARGET_FILE:glimmerbar-sim>" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${GLIMMERBAR_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${GLIMMERBAR_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(FILES "${GLIMMERBAR_ICON_SVG}"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps" RENAME "${GLIMMERBAR_APP_ID}.svg")
install(FILES "${GLIMMERBAR_ICON_PNG}"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/256x256/apps" RENAME "${GLIMMERBAR_APP_ID}.png")
install(FILES "${GLIMMERBAR_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The systemd user unit runs the installed command by its full path, which is known only when
# installing (cmake --install --prefix, or the package's /usr): it is written then. It goes where
# systemd looks for user units under any prefix ($XDG_DATA_DIRS/systemd/user).
set(GLIMMERBAR_SERVICE_TEMPLATE "${CMAKE_SOURCE_DIR}/resources/glimmerbar.service.in")
install(CODE "
    set(GLIMMERBAR_SERVICE_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(GLIMMERBAR_COMMAND_NAME \"${GLIMMERBAR_COMMAND_NAME}\")
    set(GLIMMERBAR_STORAGE_NAME \"${GLIMMERBAR_STORAGE_NAME}\")
    set(GLIMMERBAR_EXIT_ALREADY_RUNNING \"${GLIMMERBAR_EXIT_ALREADY_RUNNING}\")
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/systemd/user/${GLIMMERBAR_COMMAND_NAME}.service\")
    message(STATUS \"Installing: \${unit}\")
    configure_file(\"${GLIMMERBAR_SERVICE_TEMPLATE}\" \"\${unit}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
")
install(FILES
        "${CMAKE_SOURCE_DIR}/resources/LICENSE.txt"
        "${GLIMMERBAR_FONTS_DIR}/OFL.txt"
        "${CMAKE_SOURCE_DIR}/README.md"
    DESTINATION "${GLIMMERBAR_DOC_DIR}")

# --- The Debian package ---
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${GLIMMERBAR_COMMAND_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Glimmerbar")
set(CPACK_PACKAGE_CONTACT "${GLIMMERBAR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a Novation Launchpad into a level meter")
set(CPACK_PACKAGE_DESCRIPTION "Glimmerbar lights the 8 x 8 pads of a Novation Launchpad or Launchpad S
as a level meter of the audio input, or of the channel meters a DAW sends to a
Mackie Control surface on a virtual MIDI port.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GLIMMERBAR_HOMEPAGE}")
# dpkg-shlibdeps finds the linked libraries; JUCE opens the X11 ones at run time, so name them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# JACK, also opened at run time, is only needed for JACK audio and MIDI ports.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
include(CPack)
