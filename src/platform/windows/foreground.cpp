// Bringing a window to the front, as the device's callers ask for it.
//
// The device brings a window forward in one call: an icon comes back as a window, and a handle
// with its lowest bit set brings the window's owned windows (its boxes) along. On Windows each
// of these is a step of its own, and the last one may be refused:
//
//   1. The window's process is given the right to take the foreground (AllowSetForegroundWindow).
//      The caller is usually the copy the user has just started, and so the foreground process,
//      which may pass that right on.
//   2. An icon is restored, by the window's own thread (SC_RESTORE, as the task bar asks), and
//      the window is raised to the top, its owned windows above it.
//   3. The window, or its last active pop-up when the low bit asks for the owned windows, is made
//      the foreground window. Windows keeps owned windows above their owner, so the owner comes
//      along with its box.
//   4. When Windows refuses that (its foreground lock), the window is asked to take the
//      foreground itself, with the right passed on in step 1. If that is refused as well, the
//      window's task bar button flashes and the user brings it forward.
#include <windows.h>

#include "own_window.h"

BOOL WINAPI deviceSetForegroundWindow(HWND window);

namespace {

// How long a step waits for the window's own thread; a program that hangs is not waited for.
const UINT answerMilliseconds = 2000;

const ULONG_PTR withOwnedWindows = 1;

}  // namespace

BOOL WINAPI deviceSetForegroundWindow(HWND handle) {
    const ULONG_PTR bits = reinterpret_cast<ULONG_PTR>(handle);
    const HWND window = reinterpret_cast<HWND>(bits & ~withOwnedWindows);
    const bool owned = (bits & withOwnedWindows) != 0;
    if (!IsWindow(window)) return SetForegroundWindow(window);

    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) != 0) AllowSetForegroundWindow(process);

    DWORD_PTR answer = 0;
    if (IsIconic(window)) {
        SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG,
                            answerMilliseconds, &answer);
    }

    // Raised first, with its owned windows above it: activating a box, as step 3 does, need not
    // raise the window that owns it (wine raises neither).
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const HWND target = owned ? GetLastActivePopup(window) : window;
    if (SetForegroundWindow(target)) return TRUE;

    answer = 0;
    if (SendMessageTimeoutW(window, comeForwardMessage(), owned ? 1 : 0, 0, SMTO_ABORTIFHUNG,
                            answerMilliseconds, &answer) != 0 &&
        answer != 0) {
        return TRUE;
    }
    return FALSE;
}
