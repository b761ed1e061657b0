// The Windows CE names the program uses, for the Linux build: the device's services as every
// platform declares them (device_services.h), with Linux's longest path. The services behind
// them are in this folder's parent.
#ifndef OSTREL_PLATFORM_WINDOWS_H
#define OSTREL_PLATFORM_WINDOWS_H

#include <climits>

// The longest path the file system takes, terminator included: Linux's, where the device has 260.
#define MAX_PATH PATH_MAX

#include <device_services.h>

#endif
