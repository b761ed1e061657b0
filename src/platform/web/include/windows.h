// The handful of Windows CE names the program uses, declared for the web build.
//
// The program's own sources include <windows.h> exactly as they do on the device. On the device
// and on Windows that is the system header; in the browser it is this file, and the services
// behind it are in this folder's parent, C++ and JavaScript alike, which is why they have C
// linkage. Only what the program calls is declared, with the device's meaning.
#ifndef OSTREL_PLATFORM_WINDOWS_H
#define OSTREL_PLATFORM_WINDOWS_H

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

// The longest path, terminator included: the device's.
#define MAX_PATH 260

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

// Raises the window and gives it the input focus.
BOOL SetForegroundWindow(HWND window);

// Converts a wide string to the ANSI code page. With size 0, returns the bytes the conversion
// needs (the terminator included, when length is -1); otherwise the bytes written, 0 on failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR buffer,
                        int size, LPCSTR defaultChar, LPBOOL usedDefaultChar);

#ifdef __cplusplus
}
#endif

#endif
