#!/usr/bin/env bash
# `make install`'s layout: installs the build into a temporary DESTDIR under the
# prefix /usr and checks that every file lands where the manual and the README
# say, that the service names the installed telnet-node, and that the installed
# vorlask runs.
set -euo pipefail
build=$1
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
DESTDIR=$destdir cmake --install "$build" --prefix /usr >/dev/null
root=$destdir/usr
status=0
for file in bin/vorlask bin/vcmd share/man/man1/vorlask.1.gz share/man/man1/vcmd.1.gz \
  share/doc/vorlask/copyright share/doc/vorlask/changelog.gz \
  share/doc/vorlask/README.md share/doc/vorlask/sample/README.md share/doc/vorlask/sample/local/vorlask.cfg \
  share/doc/vorlask/sample/door-sys/vorlask.cfg share/doc/vorlask/sample/door-sys/DOOR.SYS \
  share/doc/vorlask/sample/dorinfo/vorlask.cfg share/doc/vorlask/sample/dorinfo/DORINFO1.DEF \
  share/doc/vorlask/sample/door32-sys/vorlask.cfg share/doc/vorlask/sample/door32-sys/DOOR32.SYS share/vorlask/telnet-node \
  share/vorlask/systemd/vorlask-telnet.socket "share/vorlask/systemd/vorlask-telnet@.service"; do
  if [ ! -f "$root/$file" ]; then
    echo "missing: $file" >&2
    status=1
  fi
done
for program in bin/vorlask bin/vcmd share/vorlask/telnet-node; do
  [ -x "$root/$program" ] || { echo "not executable: $program" >&2; status=1; }
done
grep -qx 'ExecStart=/usr/share/vorlask/telnet-node' "$root/share/vorlask/systemd/vorlask-telnet@.service" ||
  { echo "the service does not name /usr/share/vorlask/telnet-node" >&2; status=1; }
version=$("$root/bin/vorlask" --version </dev/null)
[ "$version" = "vorlask $2" ] || { echo "installed vorlask --version says: $version" >&2; status=1; }
exit $status
