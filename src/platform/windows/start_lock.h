// The start lock: two starts at once must not both find no window and both make one.
//
// A start's lookup for a running window and the window it then makes are one step across the
// processes of the user's session: a named mutex per window class, which the lookup takes and
// the process holds until its toolkit's window is on the screen, the toolkit gives up making
// one, or the process ends (Windows then hands the mutex on as abandoned, which is as good).
// A start that finds the lock held waits for it, then looks again and finds the window.
#ifndef OSTREL_PLATFORM_WINDOWS_START_LOCK_H
#define OSTREL_PLATFORM_WINDOWS_START_LOCK_H

#include <windows.h>

// Takes the lock of that window class, waiting while another start holds it, but for no more
// than ten seconds: a start that has no window by then is stuck, and this one goes on without
// the lock. True when this process holds the lock (also when it held it already).
bool takeStartLock(LPCWSTR windowClass);

// Lets the lock go, when this process holds it.
void releaseStartLock();

#endif
