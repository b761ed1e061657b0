#!/usr/bin/env bash
# The Windows build: cross-built with mingw-w64, run under wine. Installs what it needs first.
#   scripts/windows.sh build          builds build-windows/ostrel.exe with the two images beside it
#   scripts/windows.sh run [ARGS...]  builds, then runs it under wine on $DISPLAY and exits with
#                                     the program's exit code
# The run uses a wine prefix of its own, build-windows/wine-prefix; its first start takes a few
# seconds longer while wine sets it up.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

build=build-windows

usage() {
    echo "Usage: scripts/windows.sh build | run [ARGS...]"
    sed -n '2,7s/^# \{0,1\}//p' "$0"
}

build() {
    need_packages windows
    # Two commands started at once in one checkout take turns at the build folder.
    hold_build_folder "$build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
          -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF >/dev/null
    cmake --build "$build"
    release_build_folder
    # What is copied to a Windows machine carries no debugging sections (the C runtime's would
    # triple its size).
    if x86_64-w64-mingw32-objdump -h "$build/ostrel.exe" | grep -q ' \.debug_'; then
        echo "$build/ostrel.exe carries debugging sections; the Release link should strip them (-s)" >&2
        exit 1
    fi
    echo "== built $build/ostrel.exe ($(stat -c %s "$build/ostrel.exe") bytes)"
}

run() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "No display: wine shows the program's window on \$DISPLAY." >&2
        echo "Without one, run it on a virtual screen: xvfb-run -a -s '-screen 0 240x320x24' $0 run" >&2
        exit 1
    fi
    build
    export WINEPREFIX="$PWD/$build/wine-prefix"
    export WINEDEBUG="${WINEDEBUG:--all}"
    # Neither .NET nor the HTML engine is needed; without this wine offers to download them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local code=0
    wine "$build/ostrel.exe" "$@" || code=$?
    echo "== ostrel.exe exited with $code"
    exit "$code"
}

case "${1:-}" in
    build) build ;;
    run) shift; run "$@" ;;
    -h|--help) usage ;;
    "") echo "scripts/windows.sh needs a command, build or run (see scripts/windows.sh --help)" >&2; exit 2 ;;
    *) echo "unknown command: $1 (see scripts/windows.sh --help)" >&2; exit 2 ;;
esac
