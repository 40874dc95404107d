# The Debian package: `cpack -G DEB` (or plain `cpack`) in a Release build
# makes zkmenu_<version>-<revision>_<architecture>.deb, which installs the
# program and its manual page under /usr as Debian's own packages do.
#
# The package's files beyond the program (the compressed manual page, the
# copyright file, the Debian changelog, lintian's overrides) belong to the
# component `debian`, which `cmake --install` leaves out: an install from
# the build tree keeps its plain manual page and no Debian files.

set(ZK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(ZK_DEBIAN_CHANGELOG ${ZK_PACKAGING_DIR}/changelog.Debian)

# Debian's files in /usr/share/doc and /usr/share/man are compressed with
# `gzip -9n`: no name or time stamp, so the same text gives the same bytes.
# gzip is one of Debian's essential packages; without it there is no
# package to make.
find_program(ZK_GZIP gzip)
if(NOT ZK_GZIP)
  message(STATUS "gzip not found: no Debian package (cpack) in this build")
  return()
endif()

# The package's version comes from the top entry of its changelog, as in
# Debian: "zkmenu (3.3.0-1) unstable; ..." gives the Debian revision 1. An
# entry for another upstream version means the changelog was not brought
# up to date with project(): the build goes on, cpack refuses.
file(STRINGS ${ZK_DEBIAN_CHANGELOG} zk_changelog_top LIMIT_COUNT 1)
if(NOT zk_changelog_top MATCHES "^zkmenu \\(([^()-]+)-([^()-]+)\\) ")
  message(FATAL_ERROR "${ZK_DEBIAN_CHANGELOG}: the first line is not a Debian changelog entry "
                      "such as \"zkmenu (${PROJECT_VERSION}-1) unstable; urgency=medium\"")
endif()
set(CPACK_ZK_CHANGELOG_UPSTREAM_VERSION ${CMAKE_MATCH_1})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
if(NOT CPACK_ZK_CHANGELOG_UPSTREAM_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog.Debian has no entry for zkmenu ${PROJECT_VERSION} "
                  "(its last is ${CPACK_ZK_CHANGELOG_UPSTREAM_VERSION}): add one before running cpack")
endif()

set(ZK_DEBIAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${ZK_DEBIAN_DIR})
function(zk_gzip_for_debian source destination)
  execute_process(COMMAND ${ZK_GZIP} -9 -n -c ${source}
                  OUTPUT_FILE ${destination} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()
# Both are made at configure time, as the manual page itself is: they
# change only when the build is configured again.
zk_gzip_for_debian(${ZK_MANUAL_PAGE} ${ZK_DEBIAN_DIR}/zkmenu.1.gz)
zk_gzip_for_debian(${ZK_DEBIAN_CHANGELOG} ${ZK_DEBIAN_DIR}/changelog.Debian.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZK_DEBIAN_CHANGELOG})

install(FILES ${ZK_DEBIAN_DIR}/zkmenu.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${ZK_PACKAGING_DIR}/copyright ${ZK_DEBIAN_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zkmenu COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${ZK_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME zkmenu
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zkmenu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zkmenu maintainers")
set(ZK_PACKAGE_MAINTAINER "zkmenu maintainers <maintainers@users.noreply.c-seed-80a3ba04.example>"
    CACHE STRING "The Maintainer field of the Debian package: name <address>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "master menu of the tile game ZANDORIK, in a terminal")
set(CPACK_PACKAGE_DESCRIPTION
"zkmenu is the master menu of the DOS tile game ZANDORIK, in a Linux
terminal. Run in the game's directory, as copied from a PC, it shows the
same 80x25 colour screens as the menu of the PC original: it asks for the
game's settings and keeps them in zkmenu.cfg, lists the tile sets, and
starts the game, its tile-set editor VINDREL and its statistics generator
KALVIMO.
.
The game and its companions are DOS programs, which zkmenu starts through
DOSBox. Without a graphical display (over ssh, on a console, in tmux)
their graphics are drawn in the terminal, from a private X server (Xvfb)
that zkpicture reads.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section's programs in /usr/games, which
# many a PATH (root's, a container's) lacks, and zkmenu is the menu in
# front of a game rather than the game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# DOSBox starts the game's DOS programs; Xvfb is the private X server on
# which zkpicture reads a DOS program's graphics for the terminal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, xvfb")
# Depends as the packaged programs need them, found by dpkg-shlibdeps: none
# for the static menu; xcb's libraries for zkpicture.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped in cmake/debian_prebuild.cmake, with the sections Debian strips.
set(CPACK_ZK_STRIP ${CMAKE_STRIP})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package of the program and the Debian files: the plain manual page
# (component `manual`) stays out, its compressed copy goes in.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_ZK_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_prebuild.cmake)
include(CPack)
