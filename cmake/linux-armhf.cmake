# Cross-building for Linux on armhf with Debian's cross compiler and multiarch libraries, the tests
# run under qemu (scripts/cross.sh installs all of it):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
set(OSTREL_CROSS_DEB_ARCH armhf)
set(OSTREL_CROSS_PROCESSOR armv7l)
set(OSTREL_CROSS_TRIPLET arm-linux-gnueabihf)
set(OSTREL_CROSS_MULTIARCH arm-linux-gnueabihf)
set(OSTREL_CROSS_QEMU qemu-arm-static)
set(OSTREL_CROSS_LOADER /lib/ld-linux-armhf.so.3)
# Under qemu 7.2, Mesa's llvmpipe draws one flat colour where the textures should be when it
# uses NEON, and the right picture without it. The tests run on a CPU model without NEON whose
# floating point is the VFPv3-D16 that Debian's armhf asks for, so Mesa's code does without.
set(OSTREL_CROSS_QEMU_CPU cortex-r5f)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
