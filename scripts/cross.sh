#!/usr/bin/env bash
# Builds the program and its tests for another processor with Debian's cross compiler and that
# processor's multiarch libraries, and runs them under qemu's user-mode emulator where this
# machine's kernel cannot run them itself. Installs what it needs first.
#
#   scripts/cross.sh build ARCH     builds into build-cross-ARCH
#   scripts/cross.sh test ARCH      builds, then runs the unit tests and the program's tests on
#                                   a virtual screen (Xvfb), the program under the emulator; on
#                                   arm64 also on the console's display of an arm64 machine
#                                   (qemu-system-aarch64, scripts/vm-root.sh)
#   scripts/cross.sh package ARCH   builds the Debian package for ARCH, installs it with apt-get
#                                   in a minimal Debian of that architecture (debootstrap; its
#                                   programs run under qemu, registered with binfmt_misc in a
#                                   namespace of the check's own) and starts it there: the
#                                   scene, then the boxes with an image missing
#
# ARCH is arm64, armhf or i386. The package check needs root and the network to Debian's
# mirror; it keeps the minimal systems in /var/tmp/ostrel-cross between runs.
set -euo pipefail
. "$(dirname "$0")/usage.sh" scripts/cross.sh
usage() {
    echo "Usage: scripts/cross.sh build|test|package arm64|armhf|i386"
    sed -n '2,19s/^# \{0,1\}//p' "$0"
}
case "${1:-}" in
    -h|--help) usage; exit 0 ;;
    build|test|package) action=$1 ;;
    "") usage_error "scripts/cross.sh needs an action and an architecture" ;;
    *) usage_error "scripts/cross.sh: unknown action: $1" ;;
esac
case "${2:-}" in
    arm64|armhf|i386) arch=$2 ;;
    "") usage_error "scripts/cross.sh $action needs an architecture: arm64, armhf or i386" ;;
    *) usage_error "scripts/cross.sh: no cross build for $2; one of arm64, armhf, i386" ;;
esac
[ $# -le 2 ] || usage_error "scripts/cross.sh takes an action and an architecture only, not: ${*:3}"
cd "$(dirname "$0")/.."
. scripts/deps.sh

# The architecture's packages are known to apt only once dpkg takes the architecture.
# (Without dpkg, need_packages says what is missing.)
if command -v dpkg >/dev/null && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    runner=""
    [ "$(id -u)" -eq 0 ] || runner=sudo
    echo "== adding the architecture $arch to dpkg (dpkg --add-architecture $arch)"
    $runner dpkg --add-architecture "$arch" || {
        echo "Could not add the architecture $arch to dpkg; as root: dpkg --add-architecture $arch" >&2
        exit 1
    }
fi
need_packages cross "cross_$arch"
[ "$action" = package ] && need_packages cross_package

# arm64's test machine for the console tests (scripts/vm-root.sh), made once per machine.
vm_root=""
if [ "$action" = test ] && [ "$arch" = arm64 ]; then
    echo "== the arm64 test machine's root"
    vm_root=$(scripts/vm-root.sh arm64 | tail -n 1) || {
        vm_root=""
        echo "   without it the console tests (kms_test) are left out"
    }
fi

build=build-cross-$arch
echo "== building $build for $arch"
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/linux-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR=ON -DOSTREL_TESTS=ON \
      -DOSTREL_VM_ROOT="$vm_root" >/dev/null
cmake --build "$build"
echo "== built in $(($(date +%s) - start)) s"
emulator=$(sed -n 's/^OSTREL_CROSS_RUNS_UNDER:[A-Z]*=//p' "$build/CMakeCache.txt" | tr ';' ' ')
if [ -n "$emulator" ]; then
    echo "   its programs run under $emulator"
else
    echo "   its programs run as they are: this kernel runs $arch programs"
fi

if [ "$action" = test ]; then
    # The unit tests, the fuzz inputs' replay and the program on Xvfb. The tests of the run
    # command, the install, and the window managers meet the build machine's own tools more than
    # the program, and run in the build machine's own tree (scripts/test.sh).
    # On arm64 also the program on the console's display of a whole arm64 machine (kms_test).
    tests='^(tga_reader_test|texture_upload_test|scene_test|scroll_test|shell_test|platform_test|process_test|fuzz_replay|Program\..*|kms_test)$'
    echo "== testing $build"
    start=$(date +%s)
    (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600 -R "$tests")
    echo "== tested in $(($(date +%s) - start)) s"
fi

if [ "$action" = package ]; then
    exec scripts/cross-package.sh "$arch" "$build"
fi
