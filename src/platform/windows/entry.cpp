// The process entry on Windows: hands over to the program's WinMain with the wide command line,
// as the device passes it.
#include <windows.h>

#include "shell.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                    int showCommand) {
    return WinMain(instance, previousInstance, commandLine, showCommand);
}
