# What the three Linux cross builds share (cmake/linux-arm64.cmake, linux-armhf.cmake,
# linux-i386.cmake set the names first): Debian's cross compiler for the target, the target's
# libraries from Debian's multiarch packages (NAME:ARCH, installed beside the build machine's own
# in /usr/lib/<multiarch>), and qemu's user-mode emulator to run the target's programs, so that
# CTest, GoogleTest's discovery and the tests' own children run them where the kernel cannot.
#
# The emulator is given no -L: the target's programs use the loader and C library of the
# multiarch packages, installed where the programs look for them (/lib/<multiarch>), which is
# where the libraries they link were built against.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${OSTREL_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${OSTREL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OSTREL_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${OSTREL_CROSS_MULTIARCH})

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${OSTREL_CROSS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The CPU model, kept for scripts/cross-package.sh, which runs the installed program as the
# tests run theirs.
set(OSTREL_CROSS_QEMU_CPU "${OSTREL_CROSS_QEMU_CPU}" CACHE INTERNAL "qemu's CPU model for the target's programs")

# Where the kernel runs the target's programs itself (i386 on amd64, or a binfmt_misc entry for
# qemu), they run as they are: the target's loader answers. Elsewhere they run under qemu, with
# the CPU model the toolchain file names, if any.
execute_process(COMMAND ${OSTREL_CROSS_LOADER} --version RESULT_VARIABLE OSTREL_CROSS_LOADER_RAN
                OUTPUT_QUIET ERROR_QUIET)
if(NOT OSTREL_CROSS_LOADER_RAN EQUAL 0)
  find_program(OSTREL_CROSS_EMULATOR ${OSTREL_CROSS_QEMU})
  if(NOT OSTREL_CROSS_EMULATOR)
    message(FATAL_ERROR "${OSTREL_CROSS_QEMU} is missing (Debian package qemu-user-static): "
                        "the tests run the ${OSTREL_CROSS_DEB_ARCH} programs under it")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTREL_CROSS_EMULATOR})
  if(OSTREL_CROSS_QEMU_CPU)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${OSTREL_CROSS_QEMU_CPU})
  endif()
endif()

set(OSTREL_CROSS_RUNS_UNDER "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL "how the target's programs run here")

# The Debian package is made for the target's architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${OSTREL_CROSS_DEB_ARCH})
