# Install-time step: the telnet-node service with ExecStart naming telnet-node
# where this install puts it. The source names the default prefix, /usr/local.
set(default_path "/usr/local/share/vorlask/telnet-node")
set(installed_path "${CMAKE_INSTALL_PREFIX}/${VORLASK_CONTRIB_DIR}/telnet-node")
file(READ "${VORLASK_UNIT_SOURCE}" unit)
string(REPLACE "${default_path}" "${installed_path}" unit "${unit}")
file(WRITE "${VORLASK_UNIT_BUILT}" "${unit}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORLASK_CONTRIB_DIR}/systemd" TYPE FILE
     FILES "${VORLASK_UNIT_BUILT}")
