# Installing, and the tarball and Debian package made from the same rules.
#
# Every rule is in the component "tolvane". `cmake --install build` installs
# it all and lists what it wrote in build/install_manifest.txt, which the
# README's uninstall reads; the tests and cpack install that component by
# name, so they write install_manifest_tolvane.txt and never touch the
# user's own list.
set(TOLVANE_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/tolvane)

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

install(FILES resources/org.tolvane.Tolvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tolvane)
install(DIRECTORY ${TOLVANE_ICONS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT tolvane)
install(FILES resources/clock.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.tolvane.Tolvane.svg COMPONENT tolvane)
install(FILES resources/tolvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tolvane)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane COMPONENT tolvane)

set(CPACK_PACKAGE_NAME Tolvane)
set(CPACK_PACKAGE_VENDOR "Tolvane contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Meter the cost of a dial-up call by the minute")
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME Tolvane-${PROJECT_VERSION}-Linux)
# Packages hold the one component, so making them never rewrites the
# manifest of the user's own install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tolvane;tolvane;/")
# The tarball unpacks straight into a prefix (~/.local, /usr/local).
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
include(CPack)
