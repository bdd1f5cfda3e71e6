#!/usr/bin/env bash
# Installs the Debian packages Quillon needs to build, test and run, when they
# are missing. Safe to run again: packages already there are left alone.
#   scripts/setup.sh            the Linux build
#   scripts/setup.sh --windows  the Windows cross-build and Wine as well
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev libcurl4-openssl-dev libssl-dev openssl curl
  qt6-base-dev fonts-wqy-microhei
  # Qt's Chinese texts for its dialogs; the keyboard library Qt's CMake files
  # look for (without it configure warns "Could NOT find XKB").
  qt6-translations-l10n libxkbcommon-dev
  xvfb xauth
)
if [ "${1:-}" = "--windows" ]; then
  # mingw-w64 with POSIX threads (std::thread), zlib for Windows, GoogleTest's
  # sources (built for Windows), Wine to run the Windows programs, flock and
  # timeout for the test runner, the Chinese locale's sources (the tests run
  # Wine as a Chinese system), iconv, Wine's own fonts (its frames' buttons),
  # Python and OpenSSL for the TLS relay beside the Windows tests
  # (cmake/tls-relay.py), and zip for the package.
  packages+=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev googletest
    wine wine64 fonts-wine util-linux coreutils locales libc-bin python3 openssl zip
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
