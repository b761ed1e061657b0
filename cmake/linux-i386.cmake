# Cross-building for Linux on i386 with Debian's cross compiler and multiarch libraries, the tests
# run under qemu (scripts/cross.sh installs all of it):
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
set(OSTREL_CROSS_DEB_ARCH i386)
set(OSTREL_CROSS_PROCESSOR i686)
set(OSTREL_CROSS_TRIPLET i686-linux-gnu)
set(OSTREL_CROSS_MULTIARCH i386-linux-gnu)
set(OSTREL_CROSS_QEMU qemu-i386-static)
set(OSTREL_CROSS_LOADER /lib/ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
