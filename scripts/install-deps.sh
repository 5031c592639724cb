#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    libsqlite3-dev
    qt6-base-dev
    # asking an X11 window manager for the frame before the window is mapped
    libxcb1-dev
    # asking a Wayland compositor to give the error box the keyboard: the
    # xdg-activation protocol on Qt's own connection, which only Qt's
    # private native interface hands out
    libwayland-dev wayland-protocols libwayland-bin qt6-base-private-dev
    # running the window: Qt's platform plugins and the fonts the window's
    # Windows font names map to
    qt6-qpa-plugins libqt6svg6 fonts-dejavu-core fonts-arphic-ukai fonts-arphic-uming
    # tests and benchmarks: the end-to-end tests drive the real program
    # under a virtual X server from the system's Python
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth python3 python3-xlib
    # real window managers for the end-to-end tests and the drag benchmark:
    # one that tells the frame before the window is mapped (openbox), one
    # that never answers the request (fluxbox), one with no freedesktop
    # hints at all (twm)
    openbox fluxbox twm
    # the program as a Wayland client, which users of GNOME's and KDE's
    # desktops run it as: Qt's Wayland plugin, and GNOME's compositor nested
    # on Xvfb with a session bus of its own, driven with xdotool
    qt6-wayland mutter dbus xdotool
    # compositors that draw the frame themselves and tell a Wayland client
    # nothing of it: sway, headless, with its screenshots (grim) and typing
    # (wtype), and KWin nested on Xvfb with its decorations and Xwayland,
    # read and driven through its scripting interface on D-Bus (python3-dbus,
    # with GLib's main loop from python3-gi to hear the scripts' answers)
    sway grim wtype kwin-wayland kwin-x11 kwin-style-breeze xwayland python3-dbus python3-gi
    # the program as a screen reader sees it: the accessibility bus and
    # its Python client
    at-spi2-core python3-pyatspi
    # checking what a user installs: the desktop entry, the AppStream
    # metadata and the Debian package (dpkg-shlibdeps finds its libraries)
    desktop-file-utils appstream dpkg-dev file
    # fuzzing with libFuzzer (clang 14 and its runtime)
    clang-14 libclang-rt-14-dev
    # the Windows builds of the program, Wine 64-bit to run them (this
    # kernel cannot run 32-bit code: no 32-bit Wine), the installer, and
    # the Windows icon drawn from the program's picture and packed
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 nsis librsvg2-bin icoutils
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    command -v sudo >/dev/null || { echo "error: installing packages needs root or sudo" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
