# The icon maker for builds whose program does not run where it is built (Windows, the web): the
# same make_icon as on Linux, reading the images with the program's own loader, built for the
# build machine with its own compiler (cmake/icon_maker). Defines the target icon_maker and
# OSTREL_ICON_MAKER, the path of its executable.
include(ExternalProject)
set(OSTREL_ICON_MAKER ${CMAKE_BINARY_DIR}/icon_maker/make_icon)
ExternalProject_Add(icon_maker
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/icon_maker
  BINARY_DIR ${CMAKE_BINARY_DIR}/icon_maker
  CMAKE_ARGS -DOSTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${OSTREL_ICON_MAKER})
