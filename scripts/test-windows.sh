#!/usr/bin/env bash
# Cross-builds Quillon for Windows (scripts/build-windows.sh) and runs every
# Windows test program under Wine through ctest, in a fresh Wine prefix inside
# the build folder. Arguments: the build folder, then options for cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-windows}"
shift || true
"$root/scripts/build-windows.sh" "$build" "$@"

prefix="$build/wine-prefix"
export WINEDEBUG=-all
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
stop_wine() {
  # Ends whatever a timed-out test left running in this prefix.
  [ -d "$prefix" ] && WINEPREFIX="$prefix" timeout 30 "$wineserver" -k 2>/dev/null || true
}
trap stop_wine EXIT
stop_wine
rm -rf "$prefix" "$prefix.lock"
# The window tests need an X server for Wine; without a display, one virtual
# server serves the whole run.
run=()
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1024x768x24")
fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
