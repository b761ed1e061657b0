// Files beside the program (beside_the_program.h), found through the module path service.
#include "beside_the_program.h"

#include <windows.h>

#include <climits>
#include <vector>

#include "utf8.h"

std::string besideTheProgram(const char* file) {
    // The module path service's full path, with room for any path Linux takes.
    std::vector<wchar_t> wide(PATH_MAX + 1);
    const DWORD length = GetModuleFileNameW(NULL, wide.data(), static_cast<DWORD>(wide.size()));
    std::string path;
    if (length == 0 || length >= wide.size() || !encodeUtf8(wide.data(), length, &path)) {
        return "";
    }
    return path.substr(0, path.rfind('/') + 1) + file;
}
