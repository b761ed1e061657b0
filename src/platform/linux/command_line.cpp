// The process's arguments as the device's single wide command line.
#include "command_line.h"

#include <cstring>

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

std::wstring commandLine(int argc, char** argv) {
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line.push_back(L' ');
        line += widen(argv[i]);
    }
    return line;
}
