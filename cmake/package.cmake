# `make deb`: a Debian package of what `make install` lays out, under /usr, named
# vorlask_<project version>_<architecture>.deb. Its dependencies are worked out
# from the shared libraries the programs use (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door giving callers a DOS-style command prompt")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlask is a door for bulletin-board systems on Linux: started by the BBS
for one caller on one node after it writes a drop file (DOOR.SYS,
DORINFOn.DEF or DOOR32.SYS), it gives the caller a DOS-style command prompt
on mapped drives, mirrored on the sysop's screen with a status line, chat
and hang-up keys. It includes vcmd, its DOS-style command interpreter, and
a script and systemd units that run it as a telnet node of its own.")
set(VORLASK_PACKAGE_CONTACT "Vorlask maintainers <maintainers@users.noreply.c-seed-6fbf5b13.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VORLASK_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# telnet-node's own needs: a POSIX shell and flock (util-linux), both essential.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "socat, systemd")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
