#!/usr/bin/env bash
# Installs what is missing and cross-builds Quillon for 64-bit Windows with
# mingw-w64, into build-windows/ (or the folder given as the first argument;
# further arguments go to cmake's configure step). The programs are linked
# statically and need no DLL beyond Windows' own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --windows

build="${1:-$root/build-windows}"
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
cmake --build "$build" -j"$(nproc)"
echo "Windows programs:"
find "$build" -name '*.exe' -not -path '*/wine-prefix/*' -not -path '*/CMakeFiles/*' -printf '  %P  %s bytes\n' | sort
