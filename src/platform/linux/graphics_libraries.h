// OpenGL ES, GLX and freeglut, loaded when the program starts its toolkit rather than at every
// start (graphics_libraries.cpp).
#ifndef OSTREL_PLATFORM_LINUX_GRAPHICS_LIBRARIES_H
#define OSTREL_PLATFORM_LINUX_GRAPHICS_LIBRARIES_H

#include <string>

// Loads OpenGL ES, and for the X11 toolkit GLX and freeglut too, and points the program's calls
// into them at their functions. Returns an empty string, or what the user is to be told when a
// library or a function is missing. Called once, before the first of those calls.
std::string loadGraphicsLibraries(bool forX11Toolkit);

#endif
