#!/usr/bin/env bash
# Builds everything with warnings as errors and with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs every test; then the arm64 build's tests under qemu.
# Installs what it needs first.
#   scripts/test.sh           (takes no arguments)
set -euo pipefail
case "${1:-}" in
    "") ;;
    -h|--help)
        echo "Usage: scripts/test.sh"
        echo "Installs what the build and the tests need, builds everything with warnings as errors and"
        echo "with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test with CTest; then"
        echo "builds for arm64 and runs its unit tests and the program's tests under qemu (scripts/cross.sh)."
        echo "It takes no arguments; to run some tests only, run ctest in build-tests/ (ctest -R NAME)."
        exit 0 ;;
    *) echo "scripts/test.sh takes no arguments, not: $* (see scripts/test.sh --help)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages build run test windows windows_test web web_test vm
# Two test commands started at once in one checkout take turns.
hold_build_folder build-tests

# The Windows build and its cross-built tests; the Linux tests below run them under wine.
windows=build-windows-tests
echo "== building $windows for Windows"
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR=ON -DOSTREL_TESTS=ON >/dev/null
cmake --build "$windows"

# The web build, whose page the browser tests load.
web=build-web-tests
echo "== building $web for the web"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # where Emscripten's optimiser finds its modules
cmake -S . -B "$web" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DOSTREL_WERROR=ON -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$web"

# The root of the machine the console tests boot, made once per machine (scripts/vm-root.sh).
echo "== the test machine's root"
vm_root=$(scripts/vm-root.sh amd64 | tail -n 1) || {
    vm_root=""
    echo "   without it the console tests (kms_test) are left out"
}

build=build-tests
echo "== configuring $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=ON -DOSTREL_TESTS=ON \
      -DOSTREL_WINDOWS_BUILD="$PWD/$windows" -DOSTREL_WEB_BUILD="$PWD/$web" \
      -DOSTREL_VM_ROOT="$vm_root" >/dev/null
echo "== building"
cmake --build "$build"

# Each test carries the sanitizer settings it runs with, so ctest alone runs it the same way.
echo "== testing"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
cd ..

# The processor today's handhelds have: the arm64 build, its unit tests and the program's tests
# under qemu (scripts/cross.sh test armhf and i386 run the other two).
echo "== the arm64 build under qemu"
scripts/cross.sh test arm64
