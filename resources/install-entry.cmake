# Writes the menu entry at install time. Installed into a prefix of its own
# (~/.local), the entry names the program by its full path, so that it
# starts even where that prefix's bin/ is not on the PATH at login. A
# package does not know where it will be unpacked (a tarball) or puts the
# command on the PATH (/usr/bin): its entry names the command alone.
if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TOLVANE_EXEC tolvane)
else()
  set(TOLVANE_EXEC "\"${CMAKE_INSTALL_PREFIX}/${TOLVANE_COMMAND}\"")
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TOLVANE_ENTRY_DIR}/org.tolvane.Tolvane.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${TOLVANE_ENTRY_TEMPLATE}" "${entry}" @ONLY)
# Listed with the rest, so that removing what the manifest lists removes it too.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
