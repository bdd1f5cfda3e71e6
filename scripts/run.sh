#!/usr/bin/env bash
# Installs what is missing, builds Quillon and starts its window.
#   scripts/run.sh            the Linux (Qt) window
#   scripts/run.sh --windows  the Windows program (quillon.exe, cross-built
#                             with mingw-w64) under Wine
#
# On the first run (no settings file beside the program yet) it also starts the
# bundled demo forum on 127.0.0.1 and fills the fields with its address and the
# demo account, so logging in and uploading work with no account anywhere. The
# demo forum runs as long as the window is open, and again on later runs for as
# long as the saved site is still the demo forum's. The Windows program under
# Wine reaches the same Linux demo forum on 127.0.0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=no
if [ "${1:-}" = "--windows" ]; then
  windows=yes
  "$root/scripts/setup.sh" --windows
else
  "$root/scripts/setup.sh"
fi

# build_quietly DIR LOG TARGET... [-- CMAKE-ARGS...]: configures DIR once
# (afterwards the build itself reconfigures when a CMakeLists.txt changes) and
# builds the targets; the output goes to LOG and is shown only when something
# fails.
build_quietly() {
  local dir=$1 log=$2
  shift 2
  local targets=() args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  args=("$@")
  mkdir -p "$dir"
  if [ ! -f "$dir/CMakeCache.txt" ] || { [ ! -f "$dir/Makefile" ] && [ ! -f "$dir/build.ninja" ]; }; then
    echo "Configuring the build in $dir (once)..."
    if ! cmake -S "$root" -B "$dir" "${args[@]}" >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
  fi
  echo "Building ${targets[*]} (output in $log)..."
  if ! cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "The build failed; the whole output is in $log."
    exit 1
  fi
}

build="$root/build"
mkdir -p "$build"
if [ "$windows" = yes ]; then
  # The demo forum is the Linux program; the window is the Windows one.
  build_quietly "$build" "$build/run-build.log" quillon_demo_forum -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  windows_build="$root/build-windows"
  mkdir -p "$windows_build"
  build_quietly "$windows_build" "$windows_build/run-build.log" quillon -- \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
  exe="$windows_build/shell/quillon.exe"
else
  build_quietly "$build" "$build/run-build.log" quillon quillon_demo_forum -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  exe="$build/shell/quillon"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open."
  echo "Run it under a virtual X server instead:  xvfb-run -a -s '-screen 0 1024x768x24' scripts/run.sh"
  echo "or from a desktop session, or with 'ssh -X'."
  exit 1
fi

settings="$(dirname "$exe")/config.ini"
marker="$(dirname "$exe")/demo-forum.address"
forum_pid=""
stop_forum() { [ -n "$forum_pid" ] && kill "$forum_pid" 2>/dev/null || true; }
trap stop_forum EXIT

demo=no
if [ ! -e "$settings" ]; then
  demo=yes
elif [ -f "$marker" ] && grep -aqF "=$(cat "$marker")"$'\r' "$settings"; then
  demo=yes
fi

if [ "$demo" = yes ]; then
  out=$(mktemp)
  "$build/uploader/quillon_demo_forum" --seed-settings "$settings" >"$out" &
  forum_pid=$!
  for _ in $(seq 1 100); do
    grep -q "listening on" "$out" && break
    sleep 0.1
  done
  address=$(sed -n 's/^Demo forum listening on //p' "$out")
  rm -f "$out"
  if [ -z "$address" ]; then
    echo "The demo forum did not start; starting Quillon without it."
  else
    printf '%s' "$address" >"$marker"
    echo "Demo forum on $address (account demo, password demo); fields filled in $settings"
  fi
fi

if [ "$windows" = yes ]; then
  # Its own Wine prefix (made on the first run, about ten seconds), apart from
  # the tests' ones; the runner sets up the Chinese locale (code page 936) and
  # the Chinese fonts.
  "$root/cmake/wine-run.sh" --prefix "$windows_build/run-prefix" "$exe"
else
  "$exe"
fi
