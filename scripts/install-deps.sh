#!/bin/sh
# Installs what building, running and testing Ortzen needs, from Debian's packages.
# Used by both `make run` and `make test`; does nothing when everything is present.
# With --bench (`make bench`) also the window managers the capture benchmark
# compares Ortzen with.
set -e

PKGS="build-essential cmake pkg-config libx11-dev libx11-xcb-dev libxcb-shape0-dev libxext-dev libxpm-dev libxrandr-dev libxtst-dev \
libxft-dev libfontconfig-dev fonts-dejavu-core \
libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xserver-xephyr x11-apps x11-utils x11-xserver-utils xterm xdotool wmctrl tint2 openbox icewm imagemagick \
python3-xlib python3-pytest python3-pytest-xdist clang libclang-rt-14-dev clang-format clang-tidy twm evilwm xfonts-base xfonts-75dpi xfonts-100dpi \
pandoc man-db"
[ "$1" = "--bench" ] && PKGS="$PKGS jwm"

missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Ortzen needs these Debian packages:$missing" >&2
    echo "Install them with:  sudo apt-get install -y$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null 2>&1 || apt-get update
apt-get install -y -q --no-install-recommends $missing
