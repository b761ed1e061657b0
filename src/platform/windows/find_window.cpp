// Finding a running window by its class, as a start does before it makes its own: the lookup
// under the start lock (start_lock.h), so that of two starts at once only one finds nothing.
#include <windows.h>

#include "start_lock.h"

HWND WINAPI deviceFindWindowW(LPCWSTR className, LPCWSTR windowName);

HWND WINAPI deviceFindWindowW(LPCWSTR className, LPCWSTR windowName) {
    const bool locked = takeStartLock(className);
    const HWND found = FindWindowW(className, windowName);
    // A start that finds a window brings it forward and ends: it makes none, and no other start
    // need wait for it. One that finds none keeps the lock until its own window is there.
    if (found != NULL && locked) releaseStartLock();
    return found;
}
