#!/usr/bin/env bash
# Screenshots of Vantor User connected to the simulated drive, on a virtual X display:
# the splash, the main window with the alarm and status windows, the About box and the
# drive offline. PNG files go to screenshots/. Optional: CPU_SECONDS=30 also measures the
# processor time the connected tool uses over that many seconds.
#
#   scripts/screenshots.sh looks [FOLDER]
#
# instead saves the main window, both scopes and the loop diagram, the picture viewer,
# the scope's parameter list, the parameter editor's filter, the paused live plot, the
# save reminder over the main window, the motor setup, sine/cosine factor, adjust and
# download windows, the step response with three tries, the preferences and the scope's PNG picture in the light and a dark palette, at
# scale factors 1 and 2 (main-dark@2.png, ...), into FOLDER (default screenshots/looks),
# offscreen: the looks test run with VANTOR_SCREENSHOT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
# shellcheck source=scripts/packages.sh
source scripts/packages.sh
build="${BUILD_DIR:-$root/build}"

if [ "${1:-}" = looks ]; then
  folder="$(realpath -m "${2:-$root/screenshots/looks}")"
  install_missing_packages "${build_packages[@]}" fonts-liberation
  if [ ! -x "$build/tests/tst_kit_looks" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target tst_kit_looks -j2
  fi
  mkdir -p "$folder"
  for scale in 1 2; do
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale VANTOR_SCREENSHOT_DIR="$folder" \
      "$build/tests/tst_kit_looks" toolBarPictures driveDisplayFollowsTheDrive scopeScreen eightChannelScreen loopDiagram \
      driveInformation pictureViewer scopeChannelList parameterEditorFilter livePlotPaused saveReminder \
      setupWindowsFitTheirControls downloadButtons scopeExportPicture stepResponseThreeTries preferencesWhole >/dev/null
  done
  ls "$folder"/*.png
  exit 0
fi
out="$root/screenshots"

install_missing_packages "${build_packages[@]}" "${screenshot_packages[@]}"
if [ ! -x "$build/src/vantor-user" ] || [ ! -x "$build/sim/vantor-drive-sim" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target vantor-user vantor-drive-sim -j2
fi

tmp="$(mktemp -d)"
sim_pid=""; xvfb_pid=""; tool_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The simulator, with its control channel on a pipe.
mkfifo "$tmp/sim.in"
"$build/sim/vantor-drive-sim" --link "$tmp/drive.tty" <"$tmp/sim.in" >"$tmp/sim.out" 2>&1 &
sim_pid=$!
exec 3>"$tmp/sim.in"
for _ in $(seq 100); do [ -e "$tmp/drive.tty" ] && break; sleep 0.1; done
[ -e "$tmp/drive.tty" ] || { echo "simulator did not start" >&2; cat "$tmp/sim.out" >&2; exit 1; }

# The application folder: the executable beside its settings file. The alarm and
# status windows come back from the saved layout.
app="$tmp/app"
mkdir -p "$app"
cp "$build/src/vantor-user" "$app/"
printf '[SERIAL LINK]\r\nPORT=1\r\nDEVICE=%s\r\n\r\n[PREFERENCES]\r\nSAVE_WINDOWS_WHEN_QUIT=YES\r\nWINDOWS_TO_OPEN=1,120,120,3480,4920,8,3720,120,3480,4920\r\n' \
  "$tmp/drive.tty" >"$app/Kestrix.wui"

# A free display.
display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM

shot() { import -window root "$out/$1.png"; echo "screenshots/$1.png"; }
mkdir -p "$out"

"$app/vantor-user" >"$tmp/tool.log" 2>&1 &
tool_pid=$!
sleep 0.7
shot splash
sleep 3.5
shot main-window-alarms-status

if [ -n "${CPU_SECONDS:-}" ]; then
  ticks() { awk '{print $14 + $15}' "/proc/$tool_pid/stat"; }
  hz=$(getconf CLK_TCK)
  before=$(ticks); sleep "$CPU_SECONDS"; after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$CPU_SECONDS" \
    'BEGIN { printf "CPU: %.2f s over %d s (%.2f %%)\n", t / hz, s, 100 * t / hz / s }'
fi

# No window manager: give the main window the keyboard focus before typing.
main_window=$(xdotool search --name "Vantor User Software" | head -1)
xdotool windowfocus --sync "$main_window" 2>/dev/null || true
xdotool key ctrl+b
sleep 1
shot about-box
xdotool key Escape
sleep 0.5

echo "silent on" >&3
sleep 4
shot drive-offline
echo "silent off" >&3
sleep 4
shot drive-back

kill "$tool_pid" 2>/dev/null || true
wait "$tool_pid" 2>/dev/null || true
tool_pid=""
