// The character that ends a folder in this platform's paths.
//
// The texture loader cuts the module path after the last one to find the program's folder. On
// Windows, as on the device, GetModuleFileNameW gives a path of backslashes.
#ifndef OSTREL_PLATFORM_PATH_SEPARATOR_H
#define OSTREL_PLATFORM_PATH_SEPARATOR_H

#define PATH_SEPARATOR L'\\'

#endif
