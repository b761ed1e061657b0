// The program's side of the KMS toolkit's module: the toolkit's table in the program (kmsToolkit,
// window_system.h), which loads the module from the program's own folder the first time the
// program needs the toolkit (toolkit_module_loader.h).
//
// Only a process on the console gets here, so libdrm, GBM, EGL, libinput and xkbcommon, which
// only the module links, stay out of every other start.
#include "toolkit_module.h"
#include "toolkit_module_loader.h"
#include "window_services.h"
#include "window_system.h"

namespace {

ToolkitModule kmsModule = {"the KMS toolkit", kmsToolkitFile, OSTREL_KMS_TOOLKIT_ENTRY,
                           ToolkitModule::State::notLoaded, nullptr};

}  // namespace

const ToolkitCalls kmsToolkit = ToolkitModuleCalls<kmsModule>::table;
