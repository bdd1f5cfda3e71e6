#!/usr/bin/env bash
# Builds the Windows program and packs it for users:
# dist/quillon-windows-x64.zip holding quillon.exe and README.txt (a short
# read-me in Chinese and English). Arguments: the build folder (default
# build-windows/), then options for cmake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --windows

build="${1:-$root/build-windows}"
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target quillon

exe="$build/shell/quillon.exe"
[ -f "$exe" ] || { echo "package-windows: $exe was not built" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Symbols are of no use to users; the program is a third smaller without them.
x86_64-w64-mingw32-strip -o "$stage/quillon.exe" "$exe"
# Notepad on Windows 7 reads the read-me right as UTF-8 with a byte-order mark
# and CR LF line ends.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$root/scripts/windows/README.txt"; } >"$stage/README.txt"

mkdir -p "$root/dist"
zip_file="$root/dist/quillon-windows-x64.zip"
rm -f "$zip_file"
# -X: no Unix owners or extra times, so the archive depends on the files alone.
(cd "$stage" && zip -q -X "$zip_file" quillon.exe README.txt)
echo "$zip_file:"
zip -sf "$zip_file"
