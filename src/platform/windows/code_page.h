// The C runtime's multibyte conversions in the system's ANSI code page.
#ifndef OSTREL_PLATFORM_CODE_PAGE_H
#define OSTREL_PLATFORM_CODE_PAGE_H

// The runtime starts in the "C" locale, whose wcstombs converts only U+0000 to U+00FF; the
// device's runtime converts in the ANSI code page, as WideCharToMultiByte with CP_ACP does. Call
// once at start, before any conversion.
void useAnsiCodePage();

#endif
