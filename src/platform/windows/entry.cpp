// The process entry on Windows: sets up what the device's runtime would have, then hands over to
// the program's WinMain with the wide command line, as the device passes it.
#include <windows.h>

#include "code_page.h"
#include "shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                    int showCommand) {
    useAnsiCodePage();
    return WinMain(instance, previousInstance, commandLine, showCommand);
}
