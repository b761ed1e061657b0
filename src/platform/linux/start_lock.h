// The start lock: two starts at once must not both find no window and both make one, so a
// start's lookup and the window it did not find are one step across processes.
//
// A start takes the lock as its lookup begins (beginStartLookup) and lets it go as soon as it
// knows it makes no window: it found the running one, or gave up waiting (endStartLookup). A
// start that found none keeps it until its toolkit has made the window, or will make none
// (releaseStartLock), or the process ends, when the system lets it go by itself.
//
// The lock has two parts. This machine's part, a file lock per display in the user's runtime
// folder (none where the user has no folder of their own), is taken here; it holds also where
// the display server does not hold other clients back while one looks (the Xwayland of weston
// and of mutter). The display server's part reaches starts on other machines of the same
// display; the window system's lookup takes it in the same step as its look (X11: a selection
// taken under a server grab, x11/find_window.cpp) and hands it over here, to be let go with the
// rest.
#ifndef OSTREL_PLATFORM_LINUX_START_LOCK_H
#define OSTREL_PLATFORM_LINUX_START_LOCK_H

#include <chrono>
#include <string>

// How long a start waits for the lock and for a starting copy's window, all parts together: a
// copy that has none by then is stuck, and this start goes on as if there were no window (and
// says so on standard error).
const std::chrono::seconds startPatience(10);

// When this start stops waiting: startPatience after the first time it asks. Every wait of the
// start's lookup (each part of the lock, a starting copy's window) ends by then.
std::chrono::steady_clock::time_point startGiveUp();

// A lookup on that display begins: this machine's part is taken, waiting for it at most until
// giveUp, unless this process holds the lock already. A start that cannot have it goes on with
// the display server's part alone.
void beginStartLookup(const std::string& displayName, std::chrono::steady_clock::time_point giveUp);

// The lookup makes no window (it found one, or gave up waiting): this machine's part goes.
void endStartLookup();

// The session's part, one file lock in the user's runtime folder for the starts of every window
// system: a start takes it before it looks for a Wayland copy (which no display names) and for
// an X11 one, and holds it until its window can be found by the other window system's starts:
// a Wayland start until its window and socket exist, an X11 start until it holds the display's
// part. No runtime folder of the user's alone, no session part.
void beginSessionLookup(std::chrono::steady_clock::time_point giveUp);
void endSessionLookup();

// The lookup found no window and took the display server's part; letGo lets that part go.
void holdStartLock(void (*letGo)());

// Whether this process holds the display server's part.
bool startLockHeld();

// The window exists, or none will be made: every part goes.
void releaseStartLock();

#endif
