// MessageBoxW on Linux: modal, one OK button, the caption as its title.
//
// Every box is also written to standard error as "caption: text", so that a terminal, a log or a
// script sees what the user was told; where no box can be shown (no display, or no SDL), that
// line is all there is and the call returns as if OK was pressed. The box is the toolkit's of the
// window system chosen (window_system.h): on Wayland its own (SDL has none there), on X11 SDL's.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "utf8.h"
#include "window_system.h"

namespace {

std::string toUtf8(LPCWSTR text) {
    std::string bytes;
    if (text == nullptr || !encodeUtf8(text, wcslen(text), &bytes)) bytes = "?";
    return bytes;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    (void)owner;
    (void)type;
    const std::string title = toUtf8(caption);
    const std::string message = toUtf8(text);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    std::fflush(stderr);
    const ToolkitCalls* toolkit = windowSystem().toolkit;
    if (toolkit != nullptr) toolkit->showMessageBox(title.c_str(), message.c_str());
    return IDOK;
}
