// The module path handed to GetModuleFileNameW's caller, truncated as the device truncates it.
#include "module_path.h"

DWORD copyModulePath(const std::wstring& path, LPWSTR fileName, DWORD size) {
    if (path.size() >= size) {
        path.copy(fileName, size - 1);
        fileName[size - 1] = L'\0';
        return size;
    }
    path.copy(fileName, path.size());
    fileName[path.size()] = L'\0';
    return static_cast<DWORD>(path.size());
}
