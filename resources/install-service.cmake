# Writes the systemd user unit at install time, naming the program as the
# install puts it: the package's /usr/bin/tolvane; a tarball, unpacked as
# the README says into ~/.local, %h/.local/bin/tolvane; an install into a
# prefix of its own, its full path. It goes where the user's systemd finds
# it: /usr/lib/systemd/user for the package, share/systemd/user under any
# other prefix (~/.local/share/systemd/user).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TOLVANE_SERVICE_EXEC "/usr/${TOLVANE_COMMAND}")
  set(unit_dir "lib/systemd/user")
elseif(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  set(TOLVANE_SERVICE_EXEC "%h/.local/${TOLVANE_COMMAND}")
  set(unit_dir "${TOLVANE_DATA_DIR}/systemd/user")
else()
  set(TOLVANE_SERVICE_EXEC "${CMAKE_INSTALL_PREFIX}/${TOLVANE_COMMAND}")
  set(unit_dir "${TOLVANE_DATA_DIR}/systemd/user")
endif()
set(unit "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${unit_dir}/tolvane.service")
message(STATUS "Installing: ${unit}")
configure_file("${TOLVANE_SERVICE_TEMPLATE}" "${unit}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
