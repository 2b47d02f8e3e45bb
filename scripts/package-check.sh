#!/bin/bash
# Installs the Debian package into a fresh Debian 12 system (a debootstrap folder, made
# once and kept) and starts what it installed there as an ordinary user: vantorctl and
# the window program against the installed simulator. Needs root, debootstrap and the
# network (the package's dependencies come from the Debian mirror this machine's apt
# sources name).
#   scripts/package-check.sh PACKAGE.deb [SYSTEM_FOLDER]
set -euo pipefail
deb=$(realpath "$1")
system=${2:-/var/tmp/vantor-fresh-bookworm}
[ "$(id -u)" = 0 ] || { echo "package-check: run as root (chroot)" >&2; exit 2; }
# shellcheck source=scripts/packages.sh
source "$(dirname "$0")/packages.sh"

# The first source of this machine's apt configuration that serves bookworm's main
# component: one-line entries ("deb URI bookworm main") and deb822 stanzas alike.
machine_mirror() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /^\[/ || $i ~ /\]$/) i++;
                           if ($(i+1) == "bookworm") { print $i; exit } }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             { uri = ""; suites = ""; deb = 0
               for (i = 1; i <= NF; i++) {
                   if ($i ~ /^Types:.*(^|[ \t])deb([ \t]|$)/) deb = 1
                   if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
                   if ($i ~ /^Suites:/) suites = " " $i " "
               }
               if (deb && uri != "" && suites ~ / bookworm /) { print uri; exit } }' "$f"
    done
}

if [ ! -x "$system/bin/bash" ]; then
    install_missing_packages "${package_check_packages[@]}"
    mirror=$(machine_mirror | head -n 1)
    [ -n "$mirror" ] || { echo "package-check: no apt source for bookworm in /etc/apt" >&2; exit 2; }
    debootstrap --variant=minbase bookworm "$system" "$mirror"
fi
mounts=(proc dev dev/pts)
cleanup() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "$system/${mounts[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
for m in "${mounts[@]}"; do mount --bind "/$m" "$system/$m"; done
cp /etc/resolv.conf "$system/etc/resolv.conf"
cp "$deb" "$system/tmp/vantor-user.deb"

cat > "$system/tmp/check.sh" <<'INNER'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q /tmp/vantor-user.deb >/tmp/apt.log || { tail -20 /tmp/apt.log; exit 1; }
id tester >/dev/null 2>&1 || useradd -m tester
su tester -s /bin/bash -c '
set -euo pipefail
cd ~ && rm -rf try && mkdir try && cd try
vantorctl --help | head -1
(sleep 20 | vantor-drive-sim --link ~/try/drive.tty >sim.log 2>&1 &)
for i in 1 2 3 4 5 6 7 8 9 10; do [ -e ~/try/drive.tty ] && break; sleep 0.2; done
vantorctl --port ~/try/drive.tty identify
vantorctl --port ~/try/drive.tty save ~/try/A.VRX --notes "fresh system"
head -2 ~/try/A.VRX
# The window program: its folder is not writable here, so its settings go to ~/.config.

mkdir -p ~/.config/vantor-user
printf "[SERIAL LINK]\r\nPORT=1\r\nDEVICE=%s\r\n" ~/try/drive.tty > ~/.config/vantor-user/Kestrix.wui
QT_QPA_PLATFORM=offscreen vantor-user >gui.log 2>&1 &
gui=$!
sleep 4
kill -0 $gui && echo "vantor-user running (pid $gui)"
kill -TERM $gui
wait $gui && echo "vantor-user ended with 0 after the termination request"
grep -a "LASTFIRMWAREVERSION" ~/.config/vantor-user/Kestrix.wui
'
INNER
chroot "$system" /bin/bash /tmp/check.sh
echo "package-check: $(basename "$deb") installed and ran in $system"
