// Loading a toolkit's module (toolkit_in_module.h).
#include "toolkit_in_module.h"

#include <windows.h>

#include <dlfcn.h>

#include "beside_the_program.h"
#include "toolkit_class.h"
#include "utf8.h"

namespace {

[[noreturn]] void cannotLoad(ToolkitModule& module, const std::string& why) {
    // Set before the box is asked for: a box that comes back through the module's table then finds
    // `missing` and does not start the load again.
    module.state = ToolkitModule::missing;
    std::wstring message;
    // The reason can hold a path or loader text that is not valid UTF-8; the box then names the
    // module alone.
    if (!decodeUtf8(why.data(), why.size(), &message)) {
        const std::string plain = std::string("cannot load ") + module.name;
        decodeUtf8(plain.data(), plain.size(), &message);
    }
    MessageBoxW(NULL, message.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}

}  // namespace

const ToolkitCalls& loadToolkitModule(ToolkitModule& module) {
    if (module.state == ToolkitModule::loaded) return *module.calls;
    // From here until the table is in hand, toolkitModuleShowsBoxes answers false, so a box raised
    // during the load cannot re-enter it.
    module.state = ToolkitModule::loading;
    const std::string path = besideTheProgram(module.file);
    if (path.empty()) {
        cannotLoad(module, std::string("cannot find the program's folder for ") + module.file);
    }
    // Loaded for good: the toolkit runs until the process ends.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        cannotLoad(module, std::string("cannot load ") + module.name + ": " +
                               (why != nullptr ? why : path));
    }
    using Entry = const ToolkitCalls* (*)(void);
    Entry entry = reinterpret_cast<Entry>(dlsym(library, module.entry));
    // A missing symbol and an entry that returns null both end as a null table, caught by the one
    // check below.
    module.calls = entry != nullptr ? entry() : nullptr;
    if (module.calls == nullptr) {
        cannotLoad(module, std::string("cannot load ") + module.name + ": " + path + " has no " +
                               module.entry);
    }
    module.state = ToolkitModule::loaded;
    return *module.calls;
}

bool toolkitModuleShowsBoxes(const ToolkitModule& module) {
    // True also for notLoaded: the box itself then brings the module in.
    return module.state != ToolkitModule::loading && module.state != ToolkitModule::missing;
}
