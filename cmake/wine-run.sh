#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--prefix DIR] program.exe args...
# The Wine prefix is DIR (default: $WINEPREFIX, else wine-prefix in the current
# folder). A missing prefix is made first, under a lock, so that programs
# started in parallel never race to create it; its first start takes about ten
# seconds and is bounded by QUILLON_WINE_BOOT_TIMEOUT (default 180 s).
#
# Programs run as on a Chinese Windows: the locale is zh_CN.UTF-8 (built once
# beside the prefix with localedef when the system does not have it), so the
# ANSI code page is 936, and the prefix maps the usual Chinese fonts to
# WenQuanYi Micro Hei (fonts-wqy-microhei) so that Chinese texts show. Without
# a display (DISPLAY unset) the program runs on its own Xvfb screen.
#
# Beside the program runs tls-relay.py, a TLS front for the program's loopback
# test servers (the Windows build has no TLS server library); the program
# finds its control port in QUILLON_TLS_RELAY. The relay ends with this script.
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

locale_dir="$prefix.locale"
# Only Wine runs in the Chinese locale (this script itself keeps its own, so
# that the shell does not warn about a locale it cannot load).
wine_env=(env -u LANGUAGE LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  wine_env+=(LOCPATH="$locale_dir")  # the system lacks it: built below
  build_locale=1
fi

# Registry entries that map the Chinese fonts Windows programs ask for onto
# WenQuanYi Micro Hei, and let Wine draw the windows' frames itself (a virtual
# display has no window manager), as a UTF-16 .reg file.
prefix_settings() {
  local font="WenQuanYi Micro Hei" name
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for name in "SimSun" "NSimSun" "SimHei" "Microsoft YaHei" "MS Shell Dlg" "MS Shell Dlg 2" \
              "Tahoma" "宋体" "新宋体" "黑体" "微软雅黑"; do
    printf '"%s"="%s"\r\n' "$name" "$font"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n'
}

(
  flock -w "${QUILLON_WINE_BOOT_TIMEOUT:-180}" 9 || { echo "wine-run: prefix lock timed out" >&2; exit 1; }
  if [ -n "${build_locale:-}" ] && [ ! -f "$locale_dir/zh_CN.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$locale_dir"
    localedef -i zh_CN -f UTF-8 "$locale_dir/zh_CN.UTF-8" >/dev/null 2>&1 ||
      { echo "wine-run: could not build the zh_CN.UTF-8 locale (package locales)" >&2; exit 1; }
  fi
  if [ ! -f "$prefix/.quillon-ready" ]; then
    rm -rf "$prefix"
    timeout "${QUILLON_WINE_BOOT_TIMEOUT:-180}" "${wine_env[@]}" "$wine" wineboot --init >/dev/null 2>&1 || true
    # wineboot returns before the prefix is fully written; wait for its server.
    timeout "${QUILLON_WINE_BOOT_TIMEOUT:-180}" "${wine%/*}/wineserver" --wait 2>/dev/null ||
      timeout 30 wineserver --wait 2>/dev/null || true
    [ -f "$prefix/system.reg" ] || { echo "wine-run: could not make the prefix $prefix" >&2; exit 1; }
    prefix_settings | iconv -f UTF-8 -t UTF-16 >"$prefix/fonts.reg"
    reg_file="Z:${prefix//\//\\}\\fonts.reg"
    timeout 60 "${wine_env[@]}" "$wine" regedit /S "$reg_file" >/dev/null 2>&1 || true
    timeout 30 "${wine%/*}/wineserver" --wait 2>/dev/null || true
    fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for file in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; do
      [ -f "$file" ] && ln -sf "$file" "$fonts/"
    done
    touch "$prefix/.quillon-ready"
  fi
  # The prefix's server is started here, under the lock, so that programs
  # started at the same moment never race to start it (one of them would then
  # lose its connection). It ends a few seconds after its last program, as
  # usual (longer would keep Wine's services, and so ctest's output pipe,
  # alive); one already running makes this a no-op. It must not hold the
  # lock's descriptor.
  "${wine%/*}/wineserver" >/dev/null 2>&1 9>&- || true
) 9>"$prefix.lock"

relay_pid=
relay_dir=
# The program's output goes to files that are copied out when it ends: Wine's
# own processes that the program brings up (its services, its desktop) inherit
# the program's output and outlive it, and ctest would wait for them to close
# a pipe.
output_dir=$(mktemp -d)
show_output() {
  cat "$output_dir/out" 2>/dev/null || true
  cat "$output_dir/err" >&2 2>/dev/null || true
}
stop_relay() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null
  [ -n "$relay_dir" ] && rm -rf "$relay_dir"
  rm -rf "$output_dir"
  return 0
}
trap stop_relay EXIT
trap '[ -n "${run_pid:-}" ] && kill "$run_pid" 2>/dev/null; show_output; exit 143' TERM INT
if [ -z "${QUILLON_TLS_RELAY:-}" ] && command -v python3 >/dev/null && command -v openssl >/dev/null; then
  relay_dir=$(mktemp -d)
  python3 "$(dirname "$0")/tls-relay.py" "$relay_dir/port" &
  relay_pid=$!
  # Wait for the relay's port (bounded: 20 s in steps of 50 ms), or for it to end.
  for _ in $(seq 400); do
    [ -s "$relay_dir/port" ] && break
    kill -0 "$relay_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$relay_dir/port" ]; then
    export QUILLON_TLS_RELAY="$(cat "$relay_dir/port")"
  else
    echo "wine-run: the TLS relay did not start; HTTPS test servers will not" >&2
  fi
fi

run=("${wine_env[@]}" "$wine" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}")
fi
# In the background and waited for, so that a TERM from ctest's time-out
# reaches the trap (and the relay ends) at once.
"${run[@]}" >"$output_dir/out" 2>"$output_dir/err" &
run_pid=$!
status=0
wait "$run_pid" || status=$?
show_output
exit "$status"
