# Installing and packaging: `cmake --install` puts the program in bin/, its manual page in
# share/man/man1/, its bash completion in share/bash-completion/completions/, the copyright
# and changelog in share/doc/z8prog/, the sigrok decoder z8adapter in
# share/libsigrokdecode/decoders/ (where libsigrokdecode looks for decoders) under the chosen
# prefix, and the package's lintian overrides in share/lintian/overrides/ when that prefix is
# /usr. The benchmark and the tests stay
# in the build folder. The real-time helper goes to libexec/z8prog/ (mode 0754: only its
# group may run it), where the program looks for it beside its own bin/. `cpack -G DEB` after
# a Release build makes the Debian package of the same files, with its dependencies computed
# from the binaries by dpkg-shlibdeps, a debconf question whether the group lp gets real-time
# scheduling, and a postinst that then makes the helper root:lp and gives it the capability
# cap_sys_nice (permitted only) with setcap, from libcap2-bin (platform/system/real_time_right.h).

include(GNUInstallDirs)

# The version is the project's, in one place: the changelog's newest entry must name it.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog Z8_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT Z8_CHANGELOG_TOP MATCHES "^z8prog \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry is not version ${PROJECT_VERSION}")
endif()

# Manual pages and changelogs are installed compressed as Debian has them (-n: no name or time
# stamp in the file, so that two builds give the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(Z8_COMPRESSED)
foreach(pair "doc/z8prog.1:z8prog.1" "packaging/changelog:changelog")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(copy ${CMAKE_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${copy}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${copy}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND Z8_COMPRESSED ${copy}.gz)
endforeach()
add_custom_target(z8docs ALL DEPENDS ${Z8_COMPRESSED})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS z8prog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS z8prog-realtime RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/z8prog
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ)
# The program finds the helper by the way from its own folder to the helper's.
file(RELATIVE_PATH Z8_HELPER_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/z8prog/z8prog-realtime)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/system/real_time_right.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS Z8_HELPER_FROM_BINDIR="${Z8_HELPER_FROM_BINDIR}")
# A stripped install (`cmake --install --strip`, and the package) also drops the compiler's
# .comment and .note sections, as Debian's own packages do.
install(CODE "set(Z8_STRIP \"${CMAKE_STRIP}\")\nset(Z8_LIBEXEC \"${CMAKE_INSTALL_LIBEXECDIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND Z8_STRIP)
    foreach(binary bin/z8prog ${Z8_LIBEXEC}/z8prog/z8prog-realtime)
      execute_process(COMMAND "${Z8_STRIP}" --remove-section=.comment --remove-section=.note
                              "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${binary}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])
install(FILES ${CMAKE_BINARY_DIR}/compressed/z8prog.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completion/z8prog.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME z8prog)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/decoders/z8adapter/__init__.py ${CMAKE_SOURCE_DIR}/decoders/z8adapter/pd.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/libsigrokdecode/decoders/z8adapter)
# The lintian overrides speak only for the Debian package: they go where it has them, and
# only into the system's /usr (a --prefix ~/.local install leaves them out).
install(CODE "set(Z8_LINTIAN_OVERRIDES \"${CMAKE_SOURCE_DIR}/packaging/lintian-overrides\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    file(INSTALL "${Z8_LINTIAN_OVERRIDES}"
         DESTINATION "${CMAKE_INSTALL_PREFIX}/share/lintian/overrides" RENAME z8prog
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME z8prog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "z8prog developers <z8prog@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer for Z86E04 and Z86E08 OTP microcontrollers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "z8prog is a full-screen text-mode programmer for the Z86E04 and Z86E08\n"
    "one-time-programmable Z8 microcontrollers. It drives the programming\n"
    "adapter on a PC parallel port through the kernel's ppdev driver: blank\n"
    "check, read, compare, program with verify, and the protect and low-noise\n"
    "options, from Intel HEX, Motorola S-record or binary files.\n"
    "\n"
    "A built-in simulator of the adapter and chip lets the program be tried\n"
    "without hardware. A sigrok protocol decoder, z8adapter, reads the\n"
    "adapter's pins in a logic analyser's capture or in the program's own\n"
    "recording of them (--vcd).")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The decoder for a logic analyser's capture of the adapter's pins.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sigrok-cli, pulseview")
# setcap for the postinst; debconf for its question.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, debconf (>= 0.5) | debconf-2.0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/config ${CMAKE_SOURCE_DIR}/packaging/templates
    ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
