// The C runtime's conversions in the user's ANSI code page, as on the device.
#include "code_page.h"

#include <clocale>

void useUserCodePage() {
    // "" is the user's default locale, whose code page is the system's ANSI code page.
    setlocale(LC_CTYPE, "");
}
