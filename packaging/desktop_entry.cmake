# Run at install time (install(SCRIPT)): writes the desktop entry with the full path of the
# command under the prefix being installed to, and installs it. A path the desktop entry format
# would split or read otherwise is quoted as the format says: in double quotes, with `"`, `` ` ``,
# `$` and `\` escaped by a backslash.
set(OSTREL_COMMAND "${CMAKE_INSTALL_PREFIX}/bin/ostrel")
if(OSTREL_COMMAND MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" OSTREL_COMMAND "${OSTREL_COMMAND}")
  set(OSTREL_COMMAND "\"${OSTREL_COMMAND}\"")
endif()
configure_file("${OSTREL_DESKTOP_ENTRY}" "${OSTREL_DESKTOP_ENTRY_COPY}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${OSTREL_DESKTOP_ENTRY_COPY}")
