#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--prefix DIR] program.exe args...
# The Wine prefix is DIR (default: $WINEPREFIX, else wine-prefix in the current
# folder). A missing prefix is made first, under a lock, so that programs
# started in parallel never race to create it; its first start takes about ten
# seconds and is bounded by QUILLON_WINE_BOOT_TIMEOUT (default 180 s).
set -euo pipefail

prefix="${WINEPREFIX:-$PWD/wine-prefix}"
if [ "${1:-}" = "--prefix" ]; then
  prefix="$2"
  shift 2
fi
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration, no Mono or Gecko installers: the tests need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"

# Debian's wine64 loader; "wine" itself would look for 32-bit Wine first.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

mkdir -p "$(dirname "$prefix")"
(
  flock -w "${QUILLON_WINE_BOOT_TIMEOUT:-180}" 9 || { echo "wine-run: prefix lock timed out" >&2; exit 1; }
  if [ ! -f "$prefix/.quillon-ready" ]; then
    rm -rf "$prefix"
    timeout "${QUILLON_WINE_BOOT_TIMEOUT:-180}" "$wine" wineboot --init >/dev/null 2>&1 || true
    # wineboot returns before the prefix is fully written; wait for its server.
    timeout "${QUILLON_WINE_BOOT_TIMEOUT:-180}" "${wine%/*}/wineserver" --wait 2>/dev/null ||
      timeout 30 wineserver --wait 2>/dev/null || true
    [ -f "$prefix/system.reg" ] || { echo "wine-run: could not make the prefix $prefix" >&2; exit 1; }
    touch "$prefix/.quillon-ready"
  fi
) 9>"$prefix.lock"

exec "$wine" "$@"
