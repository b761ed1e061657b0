// Bringing a window to the front, as the device's callers ask for it.
//
// The device lets a caller set a window handle's lowest bit to have the window's owned windows
// come forward with it. Desktop Windows brings owned windows forward with their owner anyway and
// takes the handle as it stands, so the bit is cleared before the real call.
#include <windows.h>

BOOL WINAPI deviceSetForegroundWindow(HWND window);

BOOL WINAPI deviceSetForegroundWindow(HWND window) {
    const ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(window) & ~static_cast<ULONG_PTR>(1);
    return SetForegroundWindow(reinterpret_cast<HWND>(handle));
}
