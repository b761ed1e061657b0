// The process entry in the browser: the page has fetched the two images into the program's folder
// (page.js) before this runs. It sets up what the device's runtime would have and hands over to
// WinMain with an empty command line: the page's query string is not a command line. Whatever
// WinMain returns ends the program through exit, which the page shows.
#include <windows.h>

#include <clocale>
#include <cstdlib>

#include "shell.h"

int main() {
    // The ANSI code page here is UTF-8, for the C runtime's conversions too (wcstombs).
    setlocale(LC_CTYPE, "C.UTF-8");
    static WCHAR emptyLine[] = L"";
    exit(WinMain(NULL, NULL, emptyLine, SW_SHOW));
}
