// Two of the device's Windows names that desktop Windows spells or reads differently. Forced
// into every file that builds against the OS services (-include), so that the program's own code
// stays exactly as the device builds it.
//
//   WinMain              The device's GUI entry takes a wide command line; desktop Windows calls
//                        that one wWinMain. The platform's entry (entry.cpp) is the wWinMain:
//                        it sets up the C runtime as the device's does and calls the program's
//                        WinMain, which this name turns into deviceWinMain.
//   SetForegroundWindow  The device reads a handle's lowest bit as "bring the window's owned
//                        windows forward too". Desktop Windows has no such flag, and there a
//                        handle with that bit set need not name the same window, so the call
//                        goes to the platform, which clears the bit first (foreground.cpp).
#ifndef OSTREL_PLATFORM_DEVICE_NAMES_H
#define OSTREL_PLATFORM_DEVICE_NAMES_H

#include <windows.h>

#define WinMain deviceWinMain
#define SetForegroundWindow deviceSetForegroundWindow

BOOL WINAPI deviceSetForegroundWindow(HWND window);

#endif
