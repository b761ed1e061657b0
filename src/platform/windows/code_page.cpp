// The C runtime's wcstombs in the system's ANSI code page, as on the device.
//
// The device's runtime converts in the ANSI code page, the one WideCharToMultiByte takes as
// CP_ACP and the narrow file functions read names in. msvcrt converts in its locale, which starts
// as "C" (U+0000 to U+00FF only) and cannot be set to every ANSI code page: UTF-8 (65001), which
// Windows offers as the ANSI code page for worldwide language support, is not one of its locales.
// So the conversion is Windows' own, one character at a time, so that a buffer too small ends it
// between characters as wcstombs does, never inside one.
#include "code_page.h"

#include <windows.h>

namespace {

// The bytes of one character (count 1, or 2 for a surrogate pair) in the code page, or -1 when
// the code page has no such character. WideCharToMultiByte says so through usedDefault, except
// for UTF-8, where usedDefault must be NULL and every valid character converts.
int characterBytes(UINT codePage, const wchar_t* character, int count, char* out, int room) {
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                            character, count, out, room, NULL,
                                            utf8 ? NULL : &usedDefault);
    return written <= 0 || usedDefault ? -1 : written;
}

}  // namespace

size_t deviceWcstombs(char* bytes, const wchar_t* text, size_t size) {
    const size_t failed = static_cast<size_t>(-1);
    if (text == NULL) return failed;
    const UINT codePage = GetACP();
    size_t total = 0;
    for (const wchar_t* at = text; *at != L'\0';) {
        const int count = (at[0] >= 0xD800 && at[0] < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000) ? 2 : 1;
        char character[8];
        const int length = characterBytes(codePage, at, count, character, sizeof character);
        if (length < 0) return failed;
        if (bytes != NULL) {
            // Room for the whole character, or the conversion stops before it.
            if (total + static_cast<size_t>(length) > size) return total;
            for (int i = 0; i < length; ++i) bytes[total + i] = character[i];
        }
        total += static_cast<size_t>(length);
        at += count;
    }
    if (bytes != NULL && total < size) bytes[total] = '\0';
    return total;
}
