// The character that ends a folder in this platform's paths.
//
// The texture loader cuts the module path after the last one to find the program's folder. In
// the browser the program's folder is the page's, a URL path of slashes.
#ifndef OSTREL_PLATFORM_PATH_SEPARATOR_H
#define OSTREL_PLATFORM_PATH_SEPARATOR_H

#define PATH_SEPARATOR L'/'

#endif
