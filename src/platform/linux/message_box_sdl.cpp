// MessageBoxW through SDL's simple message box: modal, one OK button, the caption as its title.
//
// SDL is loaded at the first box, not linked: a normal start shows none, and SDL as Debian builds
// it brings some fifty libraries (audio, codecs, session) that would otherwise be mapped at every
// start, the single-instance one included. SDL shows the box without SDL_Init. Every box is also
// written to standard error as "caption: text", so that a terminal, a log or a script sees what
// the user was told; where no box can be shown (no display, or no SDL), that line is all there is
// and the call returns as if OK was pressed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include <SDL.h>
#include <dlfcn.h>

#include "utf8.h"

namespace {

// SDL's functions, looked up by name in its versioned library, once.
struct Sdl {
    decltype(&SDL_ShowSimpleMessageBox) showSimpleMessageBox = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
};

const Sdl& sdl() {
    static const Sdl loaded = [] {
        Sdl functions;
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return functions;
        functions.showSimpleMessageBox = reinterpret_cast<decltype(&SDL_ShowSimpleMessageBox)>(
            dlsym(library, "SDL_ShowSimpleMessageBox"));
        functions.getError = reinterpret_cast<decltype(&SDL_GetError)>(dlsym(library, "SDL_GetError"));
        if (functions.showSimpleMessageBox == nullptr || functions.getError == nullptr) {
            functions = Sdl();
        }
        return functions;
    }();
    return loaded;
}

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
    const Sdl& functions = sdl();
    if (functions.showSimpleMessageBox == nullptr) return IDOK;
    if (functions.showSimpleMessageBox(0, title.c_str(), message.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "(no box: %s)\n", functions.getError());
    }
    return IDOK;
}
