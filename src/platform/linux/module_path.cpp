// GetModuleFileNameW: the running executable's full path, from /proc/self/exe, or where /proc is
// not mounted (a chroot, a sandbox), from the name the kernel was given at exec, made absolute
// against the folder the program started in and with its links resolved, as /proc's is.
//
// Linux paths are bytes; this platform's ANSI code page is UTF-8, so the path is decoded as UTF-8
// and the loader's wcstombs turns it back into the very same bytes. The C runtime starts in the
// "C" locale, which would refuse any non-ASCII character, so the first call sets the multibyte
// conversions to UTF-8: the module path is unusable without that, whoever the caller is. Not
// before main: a second start, which only looks for the running window, never needs it.
#include <windows.h>

#include <clocale>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "module_path.h"
#include "utf8.h"

namespace {

void useUtf8Multibyte() {
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "en_US.UTF-8");
}

// The name execve was given, as a full path with no links in it; empty when there is none.
std::string executedPath() {
    const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (executed == nullptr) return std::string();
    char* resolved = realpath(executed, nullptr);
    if (resolved == nullptr) return std::string();
    const std::string path(resolved);
    free(resolved);
    return path;
}

// The executable's path in bytes, however long; empty when it cannot be had.
std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return executedPath();
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}
}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    static const bool utf8 = (useUtf8Multibyte(), true);
    (void)utf8;
    if (module != nullptr || fileName == nullptr || size == 0) return 0;
    const std::string bytes = executablePath();
    std::wstring path;
    if (bytes.empty() || !decodeUtf8(bytes.data(), bytes.size(), &path)) {
        fileName[0] = L'\0';
        return 0;
    }
    return copyModulePath(path, fileName, size);
}
