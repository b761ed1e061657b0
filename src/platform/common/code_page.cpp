// WideCharToMultiByte for the ANSI code page, which is UTF-8 on Linux and in the browser.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "utf8.h"

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR buffer,
                        int size, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    (void)flags;
    (void)defaultChar;
    if (usedDefaultChar != NULL) *usedDefaultChar = FALSE;
    if (codePage != CP_ACP || text == NULL || size < 0 || (size > 0 && buffer == NULL)) return 0;

    // With length -1 the terminator is converted too, and counted.
    const size_t count = length < 0 ? wcslen(text) + 1 : static_cast<size_t>(length);
    std::string bytes;
    if (!encodeUtf8(text, count, &bytes) || bytes.size() > INT32_MAX) return 0;
    const int needed = static_cast<int>(bytes.size());
    if (size == 0) return needed;
    if (needed > size) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return needed;
}
