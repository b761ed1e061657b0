// The C runtime's multibyte conversion in the system's ANSI code page, under the runtime's name
// (device_names.h).
#ifndef OSTREL_PLATFORM_CODE_PAGE_H
#define OSTREL_PLATFORM_CODE_PAGE_H

#include <cstddef>

// wcstombs as the C runtime defines it (bytes written without the terminator, the terminator
// only when there is room, nothing counted past a character that does not fit, (size_t)-1 for a
// character the code page lacks; with bytes NULL the length the whole text needs), converting
// in the ANSI code page as WideCharToMultiByte with CP_ACP does.
size_t deviceWcstombs(char* bytes, const wchar_t* text, size_t size);

#endif
