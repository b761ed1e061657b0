// MessageBoxW through SDL's simple message box: modal, one OK button, the caption as its title.
//
// SDL shows the box without SDL_Init. Every box is also written to standard error as
// "caption: text", so that a terminal, a log or a script sees what the user was told; where no
// box can be shown (no display), that line is all there is and the call returns as if OK was
// pressed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include <SDL.h>

#include "utf8.h"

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
    if (SDL_ShowSimpleMessageBox(0, title.c_str(), message.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "(no box: %s)\n", SDL_GetError());
    }
    return IDOK;
}
