#!/bin/sh
# Runs a test program against a private gnome-keyring on a session bus of its
# own: HOME and the XDG folders point into a temporary folder, so the
# developer's keyring is never touched. The daemon is stopped by its process id.
set -eu
program=$1
if [ -z "${ORVANE_KEYRING_SESSION:-}" ]; then
  export ORVANE_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
folder=$(mktemp -d)
daemon=
cleanup() {
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap cleanup EXIT
mkdir -p "$folder/home" "$folder/data" "$folder/run"
chmod 700 "$folder/run"
export HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/run"
printf 'test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$folder/daemon.log" 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then cat "$folder/daemon.log" >&2; exit 1; fi
  sleep 0.05
done
"$program"
