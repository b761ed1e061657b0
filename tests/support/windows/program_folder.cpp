// Where the running test executable lies, and what it holds open, from Windows' own services.
#include "tga_files.h"

#include <windows.h>

#include <stdexcept>

std::string executablePath() {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("cannot read the module path");
    // In the ANSI code page, as the C runtime's narrow file functions take it.
    char narrow[MAX_PATH * 2];
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, NULL, &lossy);
    if (bytes <= 0 || lossy) throw std::runtime_error("the module path is not in the code page");
    return narrow;
}

std::string programFolder() {
    const std::string path = executablePath();
    return path.substr(0, path.rfind('\\') + 1);
}

int openFileCount() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return -1;
    return static_cast<int>(count);
}
