// The module path as GetModuleFileNameW hands it to its caller, for the platforms that find the
// path themselves.
#ifndef OSTREL_PLATFORM_COMMON_MODULE_PATH_H
#define OSTREL_PLATFORM_COMMON_MODULE_PATH_H

#include <windows.h>

#include <string>

// Copies path into fileName, which holds size characters (size > 0), and returns what
// GetModuleFileNameW returns for it: the characters written without the terminator, or, for a
// path that does not fit, size, with the path truncated and terminated, as the device does it.
DWORD copyModulePath(const std::wstring& path, LPWSTR fileName, DWORD size);

#endif
