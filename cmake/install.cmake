# What `make install` and the package lay out under the prefix: the two programs
# side by side in bin/ (so the default COMSPEC finds vcmd next to vorlask), the
# manual pages gzipped, the README, the copyright and the changelog (gzipped) and the
# sample folders (a vorlask.cfg each, with the drop file a BBS writes), and the
# telnet-node files.
include(GNUInstallDirs)

# The manual pages and the changelog as Debian ships them: gzip -9 without a name or
# time stamp, so the same sources give the same bytes.
find_program(VORLASK_GZIP gzip REQUIRED)
set(VORLASK_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
configure_file(package/changelog.in ${VORLASK_DOC_BUILD_DIR}/changelog @ONLY)
set(VORLASK_GZIPPED)
foreach(source man/vorlask.1 man/vcmd.1 ${VORLASK_DOC_BUILD_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  set(gzipped ${VORLASK_DOC_BUILD_DIR}/${name}.gz)
  get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${VORLASK_GZIP} ${absolute} ${gzipped}
                     DEPENDS ${absolute} VERBATIM)
  list(APPEND VORLASK_GZIPPED ${gzipped})
endforeach()
add_custom_target(vorlask_gzipped_docs ALL DEPENDS ${VORLASK_GZIPPED})

install(TARGETS vorlask vcmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VORLASK_DOC_BUILD_DIR}/vorlask.1.gz ${VORLASK_DOC_BUILD_DIR}/vcmd.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md package/copyright ${VORLASK_DOC_BUILD_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
