// GetModuleFileNameW: the program's path is its file in the page's folder, which is where the page
// put the images it fetched. The folder is the page's URL path, already decoded to UTF-8
// (services.js), so a folder named in any script comes through whole.
#include <windows.h>

#include <cstring>
#include <string>

#include "module_path.h"
#include "utf8.h"

extern "C" {
// The page's folder with its trailing slash, as UTF-8, into buffer; the bytes it needs, or -1.
int ostrelPageFolder(char* buffer, int size);
}

namespace {
const char programName[] = "ostrel";
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module != nullptr || fileName == nullptr || size == 0) return 0;
    char folder[4 * MAX_PATH];
    const int length = ostrelPageFolder(folder, sizeof folder);
    std::wstring path;
    if (length <= 0 || length >= static_cast<int>(sizeof folder) ||
        !decodeUtf8(folder, static_cast<size_t>(length), &path)) {
        fileName[0] = L'\0';
        return 0;
    }
    path.append(programName, programName + std::strlen(programName));
    return copyModulePath(path, fileName, size);
}
