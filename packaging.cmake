# Installing, and the tarball and Debian package made from the same rules.
#
# Every rule is in the component "tolvane". `cmake --install build` installs
# it all and lists what it wrote in build/install_manifest.txt, which the
# README's uninstall reads; the tests and cpack install that component by
# name, so they write install_manifest_tolvane.txt and never touch the
# user's own list.
set(TOLVANE_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/tolvane)
set(tolvane_doc ${CMAKE_CURRENT_BINARY_DIR}/doc)

# An install needs what the build makes besides the program (the icons, the
# compressed manual page and changelog). It is looked for before anything is
# copied, so that an install from a build that lacks some of it copies
# nothing and says how to make it. The command to copy is on a line of its
# own: CMake wraps a message's text at a width, but not a line that begins
# with a space.
set(tolvane_build_for_install "cmake --build '${CMAKE_BINARY_DIR}' --target tolvane icons docs")
install(CODE "foreach(made \"$<TARGET_FILE:tolvane>\" \"${TOLVANE_ICONS}/16x16/apps/org.tolvane.Tolvane.png\"
    \"${tolvane_doc}/tolvane.1.gz\" \"${tolvane_doc}/changelog.gz\")
  if(NOT EXISTS \"\${made}\")
    message(FATAL_ERROR \"Nothing was installed, as this has not been built:\\n \${made}\\n\"
      \"Build what an install needs first:\\n ${tolvane_build_for_install}\\n\")
  endif()
endforeach()" COMPONENT tolvane)

# The program folder: the executable, and (where it can be written) its
# rates file and log. The command on the PATH leads to it.
install(TARGETS tolvane RUNTIME DESTINATION ${TOLVANE_PROGRAM_DIR} COMPONENT tolvane)
file(RELATIVE_PATH tolvane_link_target /${CMAKE_INSTALL_BINDIR} /${TOLVANE_PROGRAM_DIR}/tolvane)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/command)
file(CREATE_LINK ${tolvane_link_target} ${CMAKE_CURRENT_BINARY_DIR}/command/tolvane SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/command/tolvane DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tolvane)

# The menu entry needs the prefix the install goes to, which is known only then.
install(CODE "set(TOLVANE_ENTRY_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/resources/org.tolvane.Tolvane.desktop.in\")
set(TOLVANE_ENTRY_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
set(TOLVANE_COMMAND \"${CMAKE_INSTALL_BINDIR}/tolvane\")" COMPONENT tolvane)
install(SCRIPT resources/install-entry.cmake COMPONENT tolvane)
# The systemd user unit for the meter with no window, likewise.
install(CODE "set(TOLVANE_SERVICE_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/resources/tolvane.service.in\")
set(TOLVANE_DATA_DIR \"${CMAKE_INSTALL_DATADIR}\")" COMPONENT tolvane)
install(SCRIPT resources/install-service.cmake COMPONENT tolvane)

install(FILES resources/org.tolvane.Tolvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tolvane)
install(DIRECTORY ${TOLVANE_ICONS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT tolvane)
install(FILES resources/clock.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.tolvane.Tolvane.svg COMPONENT tolvane)
# The manual page and the changelog compressed as Debian keeps them (man
# reads either); the licence in Debian's machine-readable form.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${tolvane_doc}/tolvane.1.gz ${tolvane_doc}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tolvane_doc}
  COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/resources/tolvane.1 > ${tolvane_doc}/tolvane.1.gz
  COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog > ${tolvane_doc}/changelog.gz
  DEPENDS resources/tolvane.1 resources/debian/changelog)
add_custom_target(docs ALL DEPENDS ${tolvane_doc}/tolvane.1.gz ${tolvane_doc}/changelog.gz)
install(FILES ${tolvane_doc}/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tolvane)
install(FILES resources/debian/copyright ${tolvane_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane COMPONENT tolvane)

set(CPACK_PACKAGE_NAME Tolvane)
set(CPACK_PACKAGE_VENDOR "Tolvane contributors")
set(CPACK_PACKAGE_CONTACT "Tolvane contributors <tolvane@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "meter the cost of a dial-up call by the minute")
set(CPACK_PACKAGE_DESCRIPTION "Tolvane is a small desktop call meter for people who pay for a dial-up
Internet connection by the minute. Start and Stop meter a call; the window
shows the start time, the time now, the time online, the rate in force and
the running cost in pounds sterling. Rates live in a small text file edited
in a dialog, and each stopped call is added to a log that can be viewed
and cleared. No call is lost: every way out logs a running call, and one
cut off by a crash is logged at the next start. A Costs Summary shows this
month's cost, an estimate, a twelve-month chart and a monthly limit with
notices, and exports the log as CSV. Optionally the connection itself
(a network interface such as ppp0) starts and stops the meter. The meter
is on D-Bus for panels and scripts (tolvane --status prints one line), and
runs with no screen at all as a systemd user service (tolvane --no-window).")
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME Tolvane-${PROJECT_VERSION}-Linux)
set(CPACK_STRIP_FILES ON)

# `cpack -G DEB`: tolvane_VERSION_ARCH.deb, installed under /usr, its library
# dependencies worked out from the binary.
set(CPACK_DEBIAN_PACKAGE_NAME tolvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: the face the windows are drawn in, and Qt's
# platform plugins (X11, offscreen); on Wayland its own plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# (The DEB generator installs under /usr of itself; the tarball stays
# unprefixed, to be unpacked into one.)
# Packages hold the one component, so making them never rewrites the
# manifest of the user's own install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tolvane;tolvane;/")
# The tarball unpacks straight into a prefix (~/.local, /usr/local).
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
include(CPack)
