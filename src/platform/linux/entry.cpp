// The process entry on Linux: sets up what the device's runtime would have, then hands over to
// WinMain with the command line as the device passes it, the arguments joined by single spaces.
// The C runtime's multibyte conversions are set to UTF-8 by the first module path asked for
// (module_path.cpp), which the program asks for before it converts any path.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "shell.h"
#include "toolkit.h"

int main(int argc, char** argv) {
    installToolkitErrorHandler();

    std::wstring line = commandLine(argc, argv);
    return WinMain(NULL, NULL, &line[0], SW_SHOW);
}
