// The KMS toolkit as a module of its own (kms/ostrel-kms.so in the program's folder): the one
// entry point it exports, which hands over the toolkit's calls (toolkit_calls.h).
//
// The program loads it where it runs straight on the console's display (toolkit_loader.cpp);
// the module reaches back into the program only for MessageBoxW and the start lock's release,
// which the program exports. Everything crossing is plain C, since each side has its own C++
// runtime.
#ifndef OSTREL_KMS_TOOLKIT_MODULE_H
#define OSTREL_KMS_TOOLKIT_MODULE_H

#include "toolkit_calls.h"

// The name of the one symbol the module exports.
#define OSTREL_KMS_TOOLKIT_ENTRY "ostrelKmsToolkit"

extern "C" const ToolkitCalls* ostrelKmsToolkit(void);

#endif
