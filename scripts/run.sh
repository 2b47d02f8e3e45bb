#!/usr/bin/env bash
# Builds the project and starts the simulated drive on a pseudo-terminal
# (build/drive.tty); any serial program, or this tool, can then talk to it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/sim/vantor-drive-sim --link "$PWD/build/drive.tty" "$@"
