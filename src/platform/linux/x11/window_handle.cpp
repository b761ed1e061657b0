// X window ids as window handles, with the lowest bit left to the caller (window_handle.h).
#include "window_handle.h"

HWND handleOf(Window window) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window) << 1);
}

Window windowOf(HWND handle) {
    return static_cast<Window>(reinterpret_cast<ULONG_PTR>(handle) >> 1);
}

bool bringsOwnedWindows(HWND handle) {
    return (reinterpret_cast<ULONG_PTR>(handle) & 0x01) != 0;
}
