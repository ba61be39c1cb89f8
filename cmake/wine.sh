#!/usr/bin/env bash
# Runs Windows programs under wine in a prefix of the build's own.
#   wine.sh run PREFIX PROGRAM [ARGS...]   run PROGRAM (the prefix is made on first use)
#   wine.sh start PREFIX                   make the prefix, start its wine server and keep it
#   wine.sh stop PREFIX                    stop the server that `start` began, by its process id
# `start` also starts a virtual X display (Xvfb) for the programs' windows;
# `run` uses it, and `stop` stops it by its process id.
# The prefix is made once, quietly; wine's own messages are off.
set -euo pipefail

command="$1"
prefix="$(realpath -m "$2")"  # wine takes absolute prefixes only
shift 2

# Wine's environment, for the programs run here only (a process with it is
# one of this prefix's wine processes).
use_prefix() {
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
  # No Mono or Gecko installer dialogs: the tests need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINESERVER="$server"
  if [ -f "$display_file" ]; then export DISPLAY="$(cat "$display_file")"; else unset DISPLAY; fi
}

find_tool() {
  local name
  for name in "$@"; do
    if [ -x "/usr/lib/wine/$name" ]; then echo "/usr/lib/wine/$name"; return; fi
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return; fi
  done
  echo "wine.sh: cannot find $1" >&2
  exit 1
}
wine="$(find_tool wine64 wine)"
server="$(find_tool wineserver64 wineserver)"

# Makes the prefix once; concurrent callers wait for the first.
ensure_prefix() {
  [ -f "$prefix/.ready-unmanaged" ] && return
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready-unmanaged" ]; then
      rm -rf "$prefix"
      "$wine" wineboot --init >/dev/null 2>&1 || true
      # No window manager runs on the virtual display: windows are not left to
      # one, else wine waits seconds for it whenever a top-level window goes.
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
      "$server" -w
      [ -f "$prefix/system.reg" ] || { echo "wine.sh: cannot make the wine prefix $prefix" >&2; exit 1; }
      touch "$prefix/.ready-unmanaged"
    fi
  ) 9>"$prefix.lock"
}

pid_file="$prefix.server-pid"
xvfb_pid_file="$prefix.xvfb-pid"
display_file="$prefix.display"

stop_display() {
  [ -f "$xvfb_pid_file" ] || return 0
  kill "$(cat "$xvfb_pid_file")" 2>/dev/null || true
  rm -f "$xvfb_pid_file" "$display_file"
}

# A display of its own: Xvfb picks a free number and writes it to fd 3.
start_display() {
  local fifo number
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  echo $! >"$xvfb_pid_file"
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "wine.sh: Xvfb did not start" >&2
    stop_display
    exit 1
  fi
  echo ":$number" >"$display_file"
}

# Stops the server that `start` began, and the programs wine started for this
# prefix (its services), which outlive a killed server and ignore SIGTERM:
# they are wine processes with this prefix in their environment, killed by
# their process ids. They hold nothing worth saving; the prefix is scratch.
stop_server() {
  [ -f "$pid_file" ] || return 0
  local pid environ p
  pid="$(cat "$pid_file")"
  rm -f "$pid_file"
  local clients=()
  while read -r environ; do
    p="${environ#/proc/}"
    p="${p%/environ}"
    [ "$p" != "$pid" ] && [ "$p" != "$$" ] || continue
    case "$(readlink "/proc/$p/exe" 2>/dev/null)" in
      */wine*) clients+=("$p") ;;
    esac
  done < <(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null || true)
  kill "$pid" 2>/dev/null || true
  if [ "${#clients[@]}" -gt 0 ]; then kill -9 "${clients[@]}" 2>/dev/null || true; fi
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

case "$command" in
  run)
    use_prefix
    ensure_prefix
    exec "$wine" "$@"
    ;;
  start)
    stop_server  # one left by an interrupted run
    stop_display
    start_display
    use_prefix
    ensure_prefix
    # A server left by an earlier program (it stays a few seconds after its last
    # client) is waited for, so the one started here is the one that stays. It
    # stays two minutes after its last program: an interrupted run leaves
    # nothing behind for long.
    for _ in 1 2 3 4 5; do
      "$server" -w
      setsid "$server" --foreground --persistent=120 </dev/null >/dev/null 2>&1 &
      pid=$!
      sleep 0.3
      if kill -0 "$pid" 2>/dev/null; then
        echo "$pid" >"$pid_file"
        # The first program of a session starts wine's own services, which
        # live as long as the server; started here they hold no test's output
        # open (a test would otherwise not end until they do).
        "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
        exit 0
      fi
    done
    echo "wine.sh: the wine server did not start" >&2
    exit 1
    ;;
  stop)
    stop_server
    stop_display
    ;;
  *)
    echo "wine.sh: unknown command $command" >&2
    exit 2
    ;;
esac
