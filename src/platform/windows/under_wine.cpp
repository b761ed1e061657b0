// Whether the program runs under wine rather than on Windows itself.
//
// The toolkit works the same on both but for two costs that only wine has: Mesa's rasteriser
// threads beneath wine's OpenGL (rasteriser_threads.cpp), and a message queue kept in another
// process (the loop in toolkit.cpp). wine's ntdll exports wine_get_version, Windows' does not.
#include "under_wine.h"

#include <windows.h>

bool underWine() {
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
    }();
    return wine;
}
