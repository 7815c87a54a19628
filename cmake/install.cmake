# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place: the five programs, the Theseus0 module, the help
# pages, the default alias table, the desktop entry (and, with KORVANE_AUTOSTART, the
# autostart entry), the man pages and the licence.
include(GNUInstallDirs)


foreach(program korvane quibb stopko twindle spoolmar)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The status line itself, which the launcher korvane runs (../libexec/korvane beside it), in
# the suite's private folder beside korvane-start.
if(TARGET korvane_status)
  install(TARGETS korvane_status RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korvane)
endif()

# A module only korvane loads: in its private folder, never the public library directory.
# korvane looks for it there, relative to itself and at the path compiled into it
# (platform/modules.cpp).
if(TARGET theseus0)
  install(TARGETS theseus0 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvane)
endif()

set(KORVANE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/korvane)

# The help pages: found by korvane as ../share/korvane/help beside itself, or in the data
# directory compiled into pm/help.cpp, which follows the install prefix here.
if(TARGET korvane AND IS_DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help/ DESTINATION ${KORVANE_DATA_DIR}/help)
  if(TARGET pm)
    target_compile_definitions(pm PRIVATE
                               KORVANE_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}/korvane")
  endif()
endif()

# The default alias table, written from the text the program itself creates a user's table
# from, so the two cannot differ: a reference for the user and the system's administrator.
if(TARGET platform_session)
  add_executable(korvane_alias_text EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/alias_text.cpp)
  target_link_libraries(korvane_alias_text PRIVATE platform_session)
  set(KORVANE_ALIASES ${CMAKE_BINARY_DIR}/share/korvane/aliases)
  add_custom_command(OUTPUT ${KORVANE_ALIASES}
                     COMMAND korvane_alias_text ${KORVANE_ALIASES}
                     DEPENDS korvane_alias_text
                     COMMENT "Writing the default alias table")
  add_custom_target(korvane_aliases ALL DEPENDS ${KORVANE_ALIASES})
  install(FILES ${KORVANE_ALIASES} DESTINATION ${KORVANE_DATA_DIR})
endif()

# Desktop and autostart entries. Both start korvane through korvane-start, which runs it in
# the user's own settings directory (korvane keeps its files in the directory it starts in).
if(TARGET korvane)
  set(KORVANE_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/korvane)
  file(RELATIVE_PATH KORVANE_BIN_FROM_LIBEXEC ${CMAKE_INSTALL_FULL_LIBEXECDIR}/korvane
       ${CMAKE_INSTALL_FULL_BINDIR})
  set(KORVANE_START ${CMAKE_INSTALL_FULL_LIBEXECDIR}/korvane/korvane-start)
  configure_file(${CMAKE_SOURCE_DIR}/data/korvane-start.in
                 ${CMAKE_BINARY_DIR}/share/korvane/korvane-start @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/data/korvane.desktop.in
                 ${CMAKE_BINARY_DIR}/share/applications/korvane.desktop @ONLY)
  set(KORVANE_AUTOSTART_LINES "NoDisplay=true\nX-GNOME-Autostart-enabled=true")
  configure_file(${CMAKE_SOURCE_DIR}/data/korvane.desktop.in
                 ${CMAKE_BINARY_DIR}/share/autostart/korvane.desktop @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/share/korvane/korvane-start
          DESTINATION ${KORVANE_LIBEXEC_DIR})
  install(FILES ${CMAKE_BINARY_DIR}/share/applications/korvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # KWin offers its window list and lock keys only to a program whose desktop entry names
  # them, matched by the path of the process that connects: korvane-status, not korvane.
  set(KORVANE_STATUS ${CMAKE_INSTALL_FULL_LIBEXECDIR}/korvane/korvane-status)
  configure_file(${CMAKE_SOURCE_DIR}/data/korvane-status.desktop.in
                 ${CMAKE_BINARY_DIR}/share/applications/korvane-status.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/share/applications/korvane-status.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The autostart directory belongs to the system configuration: /etc/xdg for /usr. Only with
  # KORVANE_AUTOSTART (CMakeLists.txt) is it part of the default install; it is always the
  # component "autostart" (cmake --install BUILD --component autostart).
  if(KORVANE_AUTOSTART)
    set(autostart_default)
  else()
    set(autostart_default EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/share/autostart/korvane.desktop
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart
          COMPONENT autostart ${autostart_default})
endif()

foreach(program korvane quibb stopko twindle spoolmar)
  if(TARGET ${program})
    install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Example alerting rules for the figures korvane exports (the help page says how to load them).
install(FILES ${CMAKE_SOURCE_DIR}/data/korvane-alerts.yml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Bash completions where bash-completion loads them by command name: its completionsdir
# (from its pkg-config file) moved under this install prefix, since it also looks in every
# XDG_DATA_DIRS entry (/usr/local/share for /usr/local). One file, korvane, holds all five;
# the other names are links to it.
find_package(PkgConfig QUIET)
set(completions_default ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(bc_dir bash-completion completionsdir)
  pkg_get_variable(bc_prefix bash-completion prefix)
  if(bc_dir AND bc_prefix AND bc_dir MATCHES "^${bc_prefix}/(.+)$")
    set(completions_default ${CMAKE_MATCH_1})
  endif()
endif()
set(KORVANE_BASH_COMPLETION_DIR ${completions_default} CACHE PATH
    "Where bash completions go (relative: below CMAKE_INSTALL_PREFIX)")
# In the build tree as below a data directory, so a test can point XDG_DATA_DIRS at it.
set(completions ${CMAKE_BINARY_DIR}/share/bash-completion/completions)
file(MAKE_DIRECTORY ${completions})
configure_file(${CMAKE_SOURCE_DIR}/data/completions/korvane.bash ${completions}/korvane COPYONLY)
set(completion_files ${completions}/korvane)
foreach(program quibb stopko twindle spoolmar)
  file(CREATE_LINK korvane ${completions}/${program} SYMBOLIC)
  list(APPEND completion_files ${completions}/${program})
endforeach()
install(FILES ${completion_files} DESTINATION ${KORVANE_BASH_COMPLETION_DIR})
