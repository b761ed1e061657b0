// The X11 toolkit's fatal error (fatal_error.h).
#include "fatal_error.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "own_window.h"
#include "toolkit_class.h"
#include "utf8.h"

void showFatalError(const char* format, va_list arguments) {
    // No window will be made: a start waiting beside this one need not wait for it.
    abandonOwnWindow();
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::wstring text;
    if (!decodeUtf8(message, std::strlen(message), &text)) text = L"failed";
    MessageBoxW(NULL, text.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}

namespace {

[[noreturn]] void showFormatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    showFatalError(format, arguments);
}

}  // namespace

void fatalError(const char* text) {
    showFormatted("%s", text);
}
