// The device's OS services: the Windows CE names the program builds against, with the meaning
// the program relies on, written once for every platform.
//
// The program's own sources include <windows.h> exactly as they do on the device. On Windows that
// is the system header, which declares all of this itself (src/platform/windows/device_names.h
// says where desktop Windows differs); on Linux and in the browser it is the platform's thin
// include/windows.h, which includes this file. Only what the program calls is declared. The
// functions have C linkage, as the device's have: a platform may define them in C++ or, in the
// browser, in JavaScript.
//
// What every platform provides beside these calls:
//   the entry       a process entry that sets up what the device's runtime would have and calls
//                   the program's WinMain (src/shell/shell.h) with the command line as one wide
//                   string, as the device passes it, and SW_SHOW; WinMain's result is the exit
//                   code.
//   the locale      the C runtime's wcstombs converts in the ANSI code page, the one
//                   WideCharToMultiByte takes as CP_ACP (UTF-8 on Linux and in the browser), by
//                   the time the program converts the module path.
//   the path        path_separator.h (beside this platform's windows.h): the character that ends
//                   a folder in GetModuleFileNameW's path.
//   the toolkit     glut_api.h's calls, every window made under the window class "GLUT|ES",
//                   which FindWindowW finds from any process of the same session.
//   the boxes       MessageBoxW modal above the program's window; where the platform has a
//                   console or a log (standard error on Linux), every box is also written there
//                   as "caption: text", and where no box can be shown that line is all there is.
//   one copy        a start that finds no window of the class and makes one is one step across
//                   processes: two starts at the same moment make one window, and the other
//                   brings it forward. A start that waits for another's window gives up after a
//                   bounded time and goes on as if there were none.
#ifndef OSTREL_PLATFORM_DEVICE_SERVICES_H
#define OSTREL_PLATFORM_DEVICE_SERVICES_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cwchar>

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef unsigned long ULONG;
typedef uintptr_t ULONG_PTR;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BOOL* LPBOOL;

// Handles are opaque. A window handle's lowest bit is never part of the window's identity: the
// device uses it as a flag to SetForegroundWindow, so the platform encodes windows with it clear.
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The longest path, terminator included: the device's 260, unless the platform's windows.h has
// given its file system's own before including this file.
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define MB_OK 0x00000000U
#define IDOK 1

#define CP_ACP 0U

#define SW_SHOW 5

#ifdef __cplusplus
extern "C" {
#endif

// The module's full path: the number of characters written without the terminator, 0 on failure.
// A path that does not fit is truncated and terminated, and the result is then size.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// A modal box with an OK button; returns IDOK once the user has dismissed it.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The first top-level window whose class is className (windowName NULL matches any title),
// or NULL when there is none.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Raises the window and gives it the input focus; with the handle's lowest bit set, its owned
// windows (its boxes) come along, above it.
BOOL SetForegroundWindow(HWND window);

// Converts a wide string to the ANSI code page. With size 0, returns the bytes the conversion
// needs (the terminator included, when length is -1); otherwise the bytes written, 0 on failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR buffer,
                        int size, LPCSTR defaultChar, LPBOOL usedDefaultChar);

#ifdef __cplusplus
}
#endif

#endif
