#!/usr/bin/env bash
# Builds everything with warnings as errors and with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs every test. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages build run test windows windows_test

# The Windows build and its cross-built tests; the Linux tests below run them under wine.
windows=build-windows-tests
echo "== building $windows for Windows"
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR=ON -DOSTREL_TESTS=ON >/dev/null
cmake --build "$windows"

build=build-tests
echo "== configuring $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=ON -DOSTREL_TESTS=ON \
      -DOSTREL_WINDOWS_BUILD="$PWD/$windows" >/dev/null
echo "== building"
cmake --build "$build"

# Any sanitizer report fails its test. Leaks inside the system's GL, X and SDL libraries are not
# ours to mend and are suppressed by library.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
echo "== testing"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
