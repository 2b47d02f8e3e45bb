#!/usr/bin/env bash
# Builds the project, starts the simulated drive on a pseudo-terminal in the background
# (build/drive.tty) and then Vantor User connected to it: the settings file beside the
# executable gets the simulator's link as its DEVICE. The simulator stops when the tool
# exits. Extra arguments go to the simulator (for example --paced or --axes 1,4).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

link="$PWD/build/drive.tty"
settings="$PWD/build/src/Kestrix.wui"

build/sim/vantor-drive-sim --link "$link" "$@" </dev/null &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "The drive simulator did not start." >&2; exit 1; }

# Sets DEVICE in section [SERIAL LINK], keeping every other line of the file.
[ -f "$settings" ] || : >"$settings"
awk -v device="$link" '
  function flush() { if (insection && !done) { printf "DEVICE=%s\r\n", device; done = 1 } }
  {
    line = $0; sub(/\r$/, "", line)
    if (line ~ /^[ \t]*\[/) {
      flush()
      name = toupper(line); gsub(/^[ \t]*\[[ \t]*|[ \t]*\].*$/, "", name)
      insection = (name == "SERIAL LINK")
    } else if (insection && !done && toupper(line) ~ /^[ \t]*DEVICE[ \t]*=/) {
      printf "DEVICE=%s\r\n", device; done = 1; next
    }
    printf "%s\r\n", line
  }
  END { flush(); if (!done) printf "[SERIAL LINK]\r\nDEVICE=%s\r\n", device }
' "$settings" >"$settings.new"
mv "$settings.new" "$settings"

build/src/vantor-user
