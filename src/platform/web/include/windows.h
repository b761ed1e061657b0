// The Windows CE names the program uses, for the web build: the device's services as every
// platform declares them (device_services.h), with the device's longest path. The services
// behind them are in this folder's parent, C++ and JavaScript alike.
#ifndef OSTREL_PLATFORM_WINDOWS_H
#define OSTREL_PLATFORM_WINDOWS_H

#include <device_services.h>

#endif
