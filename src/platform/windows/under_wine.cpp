// Whether the program runs under wine rather than on Windows itself.
//
// The toolkit works the same on both but for one thing only wine has: Mesa's software rasteriser
// beneath wine's OpenGL, whose threads it chooses (rasteriser_threads.cpp). wine's ntdll exports
// wine_get_version, Windows' does not.
#include "under_wine.h"

#include <windows.h>

bool underWine() {
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
    }();
    return wine;
}
