#!/usr/bin/env bash
# scripts/setup against a stand-in package system: dpkg-query answers from a
# state folder, apt-get "installs" into it, and an install may remove another
# package as a conflicting one does. Setup must stop, naming each package of
# its list that is not installed after its installs, before its later steps.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A copy of setup with a short package list and the later steps stood in for.
mkdir -p "$work/scripts" "$work/bin"
cp "$here/../setup" "$work/scripts/"
printf '# the audio libraries\nlibjack-jackd2-dev\nlibrtaudio-dev\n\nlibrtmidi-dev\nlibpulse-dev\n' \
  >"$work/scripts/packages.txt"
: >"$work/scripts/npm-packages.txt"
printf '#!/bin/sh\necho ran >"%s/later-steps"\n' "$work" >"$work/scripts/debian-sources"
# dpkg-query -W -f=... NAME: installed unless state/NAME says "missing".
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
for name; do :; done
[ "\$(cat "$work/state/\$name" 2>/dev/null)" = missing ] && exit 1
printf 'install ok installed'
STUB
# apt-get install NAME...: each becomes installed; state/NAME.removes names a package it removes.
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
[ "\$1" = install ] || exit 0
for name; do
  case "\$name" in -*|install) continue ;; esac
  rm -f "$work/state/\$name"
  if [ -f "$work/state/\$name.removes" ]; then echo missing >"$work/state/\$(cat "$work/state/\$name.removes")"; fi
done
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\necho de_DE.utf8\n' >"$work/bin/locale"
printf '#!/bin/sh\necho "%s/npm-root"\n' "$work" >"$work/bin/npm"
chmod +x "$work/bin/"* "$work/scripts/debian-sources"

failures=0
# name | missing before | package whose install removes another: the removed one | setup succeeds | stderr holds
cases=(
  "all installed|||ok|"
  "installed by setup|librtaudio-dev||ok|"
  "removed by another install|librtaudio-dev|librtaudio-dev:librtmidi-dev|fail|missing after the installs: librtmidi-dev"
  "apt cannot install it|librtmidi-dev libpulse-dev|librtmidi-dev:librtmidi-dev|fail|missing after the installs: librtmidi-dev"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name before removes want text <<<"$case"
  rm -rf "$work/state" "$work/later-steps"
  mkdir -p "$work/state"
  for p in $before; do echo missing >"$work/state/$p"; done
  if [ -n "$removes" ]; then echo "${removes#*:}" >"$work/state/${removes%%:*}.removes"; fi
  got=ok
  PATH="$work/bin:$PATH" "$work/scripts/setup" >"$work/out" 2>"$work/err" || got=fail
  later=no
  [ -f "$work/later-steps" ] && later=yes
  if [ "$got" != "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; } ||
    { [ "$want" = fail ] && [ "$later" = yes ]; } || { [ "$want" = ok ] && [ "$later" = no ]; }; then
    echo "FAIL $name: setup $got (wanted $want), later steps ran: $later, stderr:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "setup_test: ${#cases[@]} cases passed"
exit "$failures"
