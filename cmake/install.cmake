# What `make install` and the package lay out under the prefix: the two programs
# side by side in bin/ (so the default COMSPEC finds vcmd next to vorlask), the
# manual pages, the README and the sample folders (a vorlask.cfg each, with the drop
# file a BBS writes), and the telnet-node files.
include(GNUInstallDirs)

install(TARGETS vorlask vcmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/vorlask.1 man/vcmd.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES sample/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample)
install(DIRECTORY sample/local sample/door-sys sample/dorinfo sample/door32-sys DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample)

set(VORLASK_CONTRIB_DIR ${CMAKE_INSTALL_DATADIR}/vorlask)
install(PROGRAMS contrib/telnet-node DESTINATION ${VORLASK_CONTRIB_DIR})
install(FILES contrib/systemd/vorlask-telnet.socket DESTINATION ${VORLASK_CONTRIB_DIR}/systemd)
# The service names telnet-node by its installed path, which depends on the prefix
# given at install time (cmake --install --prefix, or the package's /usr).
install(CODE "set(VORLASK_UNIT_SOURCE [[${CMAKE_SOURCE_DIR}/contrib/systemd/vorlask-telnet@.service]])
set(VORLASK_UNIT_BUILT [[${CMAKE_BINARY_DIR}/contrib/vorlask-telnet@.service]])
set(VORLASK_CONTRIB_DIR [[${VORLASK_CONTRIB_DIR}]])")
install(SCRIPT cmake/install_telnet_unit.cmake)
