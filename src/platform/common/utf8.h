// UTF-8, the ANSI code page on Linux and in the browser: conversions to and from wide strings.
#ifndef OSTREL_PLATFORM_UTF8_H
#define OSTREL_PLATFORM_UTF8_H

#include <cstddef>
#include <string>

// Decodes bytes as UTF-8. False on any malformed sequence, overlong form, surrogate or value
// beyond U+10FFFF, so that a name that is not valid UTF-8 is never silently altered.
bool decodeUtf8(const char* bytes, size_t length, std::wstring* text);

// Encodes wide characters as UTF-8. False when one of them is not a Unicode scalar value.
bool encodeUtf8(const wchar_t* text, size_t length, std::string* bytes);

#endif
