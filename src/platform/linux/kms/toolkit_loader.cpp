// The program's side of the KMS toolkit's module: the toolkit's table in the program (kmsToolkit,
// window_system.h), which loads the module from the program's own folder the first time the
// program needs the toolkit (toolkit_in_module.h).
//
// Only a process on the console gets here, so libdrm, GBM, EGL, libinput and xkbcommon, which
// only the module links, stay out of every other start.
#include "toolkit_in_module.h"
#include "toolkit_module.h"
#include "window_services.h"
#include "window_system.h"

namespace {

ToolkitModule kmsModule = {kmsToolkitFile, OSTREL_KMS_TOOLKIT_ENTRY, "the KMS toolkit",
                           ToolkitModule::notLoaded, nullptr};

}  // namespace

const ToolkitCalls kmsToolkit = toolkitInModule<kmsModule>();
