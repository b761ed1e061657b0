// The process entry on Linux: hands over to WinMain with the command line as the device passes
// it, the arguments joined by single spaces. The C runtime's multibyte conversions are set to
// UTF-8 by the first module path asked for (module_path.cpp), which the program asks for before
// it converts any path; the toolkit sets up its error box as the program initialises it.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "shell.h"

int main(int argc, char** argv) {
    std::wstring line = commandLine(argc, argv);
    return WinMain(NULL, NULL, &line[0], SW_SHOW);
}
