// The character that ends a folder in this platform's paths.
//
// The texture loader cuts the module path after the last one to find the program's folder. On
// the device and on Windows it is a backslash; on Linux it is a slash, and a backslash is an
// ordinary character of a file name.
#ifndef OSTREL_PLATFORM_PATH_SEPARATOR_H
#define OSTREL_PLATFORM_PATH_SEPARATOR_H

#define PATH_SEPARATOR L'/'

#endif
