// What the toolkit's window and its menus share.
#ifndef OSTREL_PLATFORM_WINDOWS_TOOLKIT_H
#define OSTREL_PLATFORM_WINDOWS_TOOLKIT_H

#include <windows.h>

// Shows the toolkit's own box, "program: what" under the caption "GLUT|ES", and ends the
// process with 1.
[[noreturn]] void toolkitFatalError(const wchar_t* what);

// A narrow string of the program's (title, label) in the ANSI code page, as wide characters.
// Characters the code page lacks come out as the code page's default.
void ansiToWide(const char* text, WCHAR* wide, int size);

// A press of that GLUT button at a point of the window's client area: when a menu is attached to
// the button, pops it up there, waits for the choice and hands the chosen entry's value to the
// menu's callback. True when a menu took the press.
bool popUpAttachedMenu(HWND window, int button, POINT clientPoint);

#endif
