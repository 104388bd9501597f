#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Quick when everything is there already; needs root (or sudo) otherwise.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libqt6opengl6-dev libqcustomplot-dev
  libsqlite3-dev zlib1g-dev libssl-dev libzip-dev libcurl4-openssl-dev
  libsimpleini-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  xvfb xauth x11-utils fonts-dejavu-core sqlite3 locales
  openbox poppler-utils libx11-dev libxtst6
  libreoffice-dev libreoffice-dev-common
)
# openbox: the window manager the prompts' stacking test runs under Xvfb;
# poppler-utils: the printed PDFs read back (text, pages, page pictures);
# libx11-dev, libxtst6: the X11 main window test types keys on the X
# server's own keyboard (XTest).
# The spreadsheet link drives LibreOffice Calc. The run command asks for the
# Calc with windows (KORVANE_CALC_WINDOWS=1: a race engineer on a desktop
# watches the workbook fill); otherwise the package without the desktop's
# widgets serves when the full one is absent (the two conflict, and apt
# replaces the one by the other).
if [ "${KORVANE_CALC_WINDOWS:-0}" = 1 ]; then
  PACKAGES+=(libreoffice-calc)
elif ! dpkg-query -W -f='${Status}' libreoffice-calc 2>/dev/null | grep -q "install ok installed"; then
  PACKAGES+=(libreoffice-calc-nogui)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Another package manager at work (an update running at boot) holds the
  # lock: wait for it, up to ten minutes, instead of stopping at once.
  WAIT=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${WAIT[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${WAIT[@]}" install -y --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, so the tests of locale-dependent number texts
# run instead of skipping.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || echo "Could not generate de_DE.UTF-8: the comma-locale tests skip"
fi
