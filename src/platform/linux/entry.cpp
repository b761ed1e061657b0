// The process entry on Linux: sets up what the device's runtime would have, then hands over to
// WinMain with the command line as the device passes it, the arguments joined by single spaces.
#include <windows.h>

#include <cstring>
#include <string>

#include "shell.h"
#include "toolkit.h"
#include "utf8.h"

namespace {

// An argument as wide characters; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(const char* argument) {
    std::wstring wide;
    if (decodeUtf8(argument, std::strlen(argument), &wide)) return wide;
    wide.clear();
    for (const char* p = argument; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        wide.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'\uFFFD');
    }
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    installToolkitErrorHandler();

    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine.push_back(L' ');
        commandLine += widen(argv[i]);
    }
    return WinMain(NULL, NULL, &commandLine[0], SW_SHOW);
}
