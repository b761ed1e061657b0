// Loading a toolkit's module from the program's own folder (toolkit_module_loader.h).
#include "toolkit_module_loader.h"

#include <windows.h>

#include <dlfcn.h>

#include <climits>
#include <string>
#include <vector>

#include "toolkit_class.h"
#include "utf8.h"

namespace {

[[noreturn]] void cannotLoad(ToolkitModule& module, const std::string& why) {
    module.state = ToolkitModule::State::missing;
    std::wstring message;
    if (!decodeUtf8(why.data(), why.size(), &message)) message = L"cannot load the toolkit";
    MessageBoxW(NULL, message.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}

// The program's folder and the module's file; empty when the program's path cannot be had.
std::string modulePath(const char* file) {
    // The module path service's full path, with room for any path Linux takes.
    std::vector<wchar_t> wide(PATH_MAX + 1);
    const DWORD length = GetModuleFileNameW(NULL, wide.data(), static_cast<DWORD>(wide.size()));
    std::string path;
    if (length == 0 || length >= wide.size() || !encodeUtf8(wide.data(), length, &path)) return "";
    return path.substr(0, path.rfind('/') + 1) + file;
}

}  // namespace

const ToolkitCalls& loadToolkitModule(ToolkitModule& module) {
    if (module.state == ToolkitModule::State::loaded) return *module.loaded;
    module.state = ToolkitModule::State::loading;
    const std::string path = modulePath(module.file);
    if (path.empty()) cannotLoad(module, std::string("cannot find the program's folder for ") + module.file);
    // Loaded for good: the toolkit runs until the process ends.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        cannotLoad(module, std::string("cannot load ") + module.name + ": " + (why != nullptr ? why : path));
    }
    using Entry = const ToolkitCalls* (*)(void);
    Entry entry = reinterpret_cast<Entry>(dlsym(library, module.entry));
    module.loaded = entry != nullptr ? entry() : nullptr;
    if (module.loaded == nullptr) {
        cannotLoad(module, std::string("cannot load ") + module.name + ": " + path + " has no " + module.entry);
    }
    module.state = ToolkitModule::State::loaded;
    return *module.loaded;
}
