#!/usr/bin/env bash
# The README's recipes run as written from a clean shell against a staged install
# (prefix /usr): each block marked "<!-- recipe: NAME -->" is taken from the README,
# with only the install's root put before /usr, a temporary folder for /srv/bbs and
# a free port for 2323, and must bring a caller to the door's prompt with no
# warning about the layout.
set -euo pipefail
build=$1
readme=$2
sample=$3
work=$(mktemp -d)
pids=()
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
stage=$work/stage
srv=$work/srv
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
status=0

fail() {
  echo "recipe $1: $2" >&2
  status=1
}

# The lines of the code block below the README's marker for recipe $1.
recipe() {
  awk -v marker="<!-- recipe: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    found && inside { print }' "$readme"
}

# A port on loopback nobody listens on.
free_port() {
  local port
  for port in $(seq 23230 23330); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  return 1
}
port=$(free_port)

# The recipe's text with the staged install, the temporary /srv/bbs and the port.
here() {
  sed -e "s#/usr/bin/#$stage/usr/bin/#g" -e "s#/usr/share/#$stage/usr/share/#g" \
    -e "s#/srv/bbs#$srv#g" -e "s#2323#$port#g" -e 's/[[:space:]]*#.*$//'
}

# A clean shell, as a BBS or a sysop's login starts one.
clean_shell() {
  env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 sh -c "$1"
}

# Whether a caller's session reached the prompt without a layout warning.
check_session() {
  local name=$1 output=$2
  grep -aq 'C:\\>' <<<"$output" || fail "$name" "no prompt: $output"
  if grep -aq 'Warning' <<<"$output"; then fail "$name" "a warning: $output"; fi
}

# The layout the README recipes name: the door's folder, a node folder and the
# callers' drive side by side.
mkdir -p "$srv/doors/vorlask" "$srv/nodes/node3" "$srv/files"
recipe vorlask.cfg >"$srv/doors/vorlask/vorlask.cfg"
[ "$(wc -l <"$srv/doors/vorlask/vorlask.cfg")" = 4 ] || fail vorlask.cfg "not four lines"

# A door command run by the BBS in the door's folder, the caller on standard
# input and output.
run_door() {
  local name=$1 command output
  command=$(recipe "$name" | here)
  [ -n "$command" ] || { fail "$name" "not in the README"; return; }
  # The caller's line stays up while the door starts, as a caller's does (an ANSI
  # caller with no screen length in the drop file is asked its size first).
  output=$(cd "$srv/doors/vorlask" && { printf 'EXIT\r'; sleep 2; } | timeout 20 env -i PATH=/usr/bin:/bin HOME="$work" \
    sh -c "$command" 2>&1) || fail "$name" "exit code $?"
  check_session "$name" "$output"
}
cp "$sample/door-sys/DOOR.SYS" "$srv/nodes/node3/door.sys"
run_door door-sys
sed -i 's/^DOOR\.SYS$/DORINFO.DEF/' "$srv/doors/vorlask/vorlask.cfg"
cp "$sample/dorinfo/DORINFO1.DEF" "$srv/nodes/node3/DORINFO3.DEF"
run_door dorinfo

# Waits until something listens on the port.
wait_listening() {
  local i
  for i in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A caller on the telnet port types EXIT once the prompt has had time to come.
telnet_caller() {
  { sleep 2; printf 'EXIT\r'; sleep 2; } | timeout 20 telnet 127.0.0.1 "$port" 2>&1 || true
}

# A listener started from the recipe's first line, then a telnet caller.
run_listener() {
  local name=$1 listener output
  listener=$(recipe "$name" | head -n 1 | here)
  [ -n "$listener" ] || { fail "$name" "not in the README"; return; }
  (cd "$work" && exec env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 sh -c "exec $listener") &
  pids+=($!)
  wait_listening || { fail "$name" "nothing listens on $port"; return; }
  sleep 0.5  # the probe's own node ends first
  output=$(telnet_caller)
  check_session "$name" "$output"
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
}
run_listener socat
port=$(free_port)
run_listener socket-activate

# The systemd units the README copies exist where it copies them from.
for unit in vorlask-telnet.socket "vorlask-telnet@.service"; do
  [ -f "$stage/usr/share/vorlask/systemd/$unit" ] || fail systemd "missing $unit"
done
exit $status
