// The C runtime's conversions in the system's ANSI code page, as on the device.
#include "code_page.h"

#include <windows.h>

#include <clocale>
#include <cstdio>

void useAnsiCodePage() {
    // The locale named by the code page alone: the user's default locale ("") would take the
    // code page of the user's regional format, which need not be the ANSI code page that
    // WideCharToMultiByte and the narrow file functions use. A code page the runtime cannot be
    // set to (UTF-8 as the ANSI code page) leaves the user's default.
    char name[16];
    std::snprintf(name, sizeof name, ".%u", GetACP());
    if (setlocale(LC_CTYPE, name) == NULL) setlocale(LC_CTYPE, "");
}
