# Cross-building for Linux on arm64 with Debian's cross compiler and multiarch libraries, the tests
# run under qemu (scripts/cross.sh installs all of it):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
set(OSTREL_CROSS_DEB_ARCH arm64)
set(OSTREL_CROSS_PROCESSOR aarch64)
set(OSTREL_CROSS_TRIPLET aarch64-linux-gnu)
set(OSTREL_CROSS_MULTIARCH aarch64-linux-gnu)
set(OSTREL_CROSS_QEMU qemu-aarch64-static)
set(OSTREL_CROSS_LOADER /lib/ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
