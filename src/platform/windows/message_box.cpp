// The program's message boxes, owned by the process's own window.
//
// The program asks for boxes without an owner, as it may on the device, where a program's boxes
// come forward with it all the same. On Windows a box without an owner is a window of its own:
// anything that brings the program's window forward leaves the box behind it, and the user sees
// a full-screen window that takes no input. Owned by the window, the box stays above it, and
// bringing the window forward with its last active pop-up brings the box to the user.
#include <windows.h>

#include "own_window.h"

int WINAPI deviceMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

int WINAPI deviceMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (owner == NULL) owner = ownWindow();
    return MessageBoxW(owner, text, caption, type);
}
