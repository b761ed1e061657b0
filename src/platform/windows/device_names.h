// The device's Windows names that desktop Windows spells or does differently. Forced into every
// file that builds against the OS services (-include), so that the program's own code stays
// exactly as the device builds it.
//
// What the program relies on of each service, and what every platform provides beside them, is
// written in src/platform/include/device_services.h; on Windows the system's <windows.h> declares
// the names themselves, and these five are the ones where it means something else.
//
//   WinMain              The device's GUI entry takes a wide command line; desktop Windows calls
//                        that one wWinMain. The platform's entry (entry.cpp) is the wWinMain and
//                        calls the program's WinMain, which this name turns into deviceWinMain.
//   FindWindowW          Two starts at once on the device make one window; on Windows both
//                        lookups may find none, so the lookup is made under a lock across
//                        processes (find_window.cpp).
//   SetForegroundWindow  The device brings a window forward whole: from an icon, and with its
//                        owned windows when the handle's lowest bit is set. Desktop Windows has
//                        no such flag, and there a handle with that bit set need not name the
//                        same window (foreground.cpp).
//   MessageBoxW          A box on the device comes forward with its program; on Windows only a
//                        box owned by the program's window does (message_box.cpp).
//   wcstombs             The device's runtime converts in the ANSI code page, whichever it is;
//                        msvcrt cannot be set to all of them (code_page.cpp).
#ifndef OSTREL_PLATFORM_DEVICE_NAMES_H
#define OSTREL_PLATFORM_DEVICE_NAMES_H

#include <windows.h>

// The runtime's own declarations first, so that the name below changes only the calls.
#include <cstdlib>

#include "code_page.h"

#define WinMain deviceWinMain
#define FindWindowW deviceFindWindowW
#define SetForegroundWindow deviceSetForegroundWindow
#define MessageBoxW deviceMessageBoxW
#define wcstombs deviceWcstombs

HWND WINAPI deviceFindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL WINAPI deviceSetForegroundWindow(HWND window);
int WINAPI deviceMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

#endif
