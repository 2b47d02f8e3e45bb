# shellcheck shell=bash disable=SC2034
# The Debian packages the scripts need, in one place; sourced by each script.
# Every script that builds needs the build list; the others add what they use.

# Building the project (every library and program, the windows included).
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev qt6-svg-dev)
# Running the suite: reports read back, pictures converted, programs and packages
# checked, network ports served on loopback.
test_packages=(python3 poppler-utils fonts-liberation libwmf-bin fonts-urw-base35 binutils srecord
               desktop-file-utils appstream ser2net)
# The fuzz targets: clang with libFuzzer and the sanitizers' run-time.
fuzz_packages=(clang libclang-rt-14-dev)
# Screenshots on a virtual X display.
screenshot_packages=(xvfb xauth x11-utils imagemagick xdotool fonts-liberation)
# The package check in a fresh system.
package_check_packages=(debootstrap)

# Installs those of the named packages that are not installed yet.
install_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
}
