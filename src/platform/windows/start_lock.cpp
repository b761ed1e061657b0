// The start lock (start_lock.h): a mutex named after the window class in the session's
// namespace, so that every start of the toolkit by this user on this desktop meets the same one.
#include "start_lock.h"

#include <string>

namespace {

// How long a start waits for another start's window; a copy that has none by then is stuck.
const DWORD startPatienceMilliseconds = 10000;

// The mutex while this process holds it.
HANDLE held = NULL;

}  // namespace

bool takeStartLock(LPCWSTR windowClass) {
    if (held != NULL) return true;
    // A class given as an atom has no name to name a mutex after.
    if (windowClass == NULL || IS_INTRESOURCE(windowClass)) return false;
    const std::wstring name = std::wstring(L"Local\\") + windowClass + L" start";
    const HANDLE lock = CreateMutexW(NULL, FALSE, name.c_str());
    if (lock == NULL) return false;
    const DWORD waited = WaitForSingleObject(lock, startPatienceMilliseconds);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(lock);
        return false;
    }
    held = lock;
    return true;
}

void releaseStartLock() {
    if (held == NULL) return;
    ReleaseMutex(held);
    CloseHandle(held);
    held = NULL;
}
