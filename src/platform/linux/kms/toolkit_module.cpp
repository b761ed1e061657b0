// The module's entry point: the KMS toolkit's calls, as the program's loader takes them.
#include "toolkit_module.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kms_toolkit.h"
#include "message_box.h"
#include "toolkit_class.h"
#include "toolkit_error.h"
#include "utf8.h"

namespace {

void showMessageBox(const char* caption, const char* text) {
    kmsShowMessageBox(caption, text);
}

void fatalError(const char* text) {
    kmsFatalError(text);
}

// One entry per call of the table, in its order.
const ToolkitCalls calls = {
    kms_glutInit,         kms_glutInitDisplayMode, kms_glutCreateWindow,
    kms_glutDisplayFunc,  kms_glutReshapeFunc,     kms_glutSpecialFunc,
    kms_glutIdleFunc,     kms_glutCreateMenu,      kms_glutAddMenuEntry,
    kms_glutAttachMenu,   kms_glutMainLoop,        kms_glutSwapBuffers,
    kms_glutPostRedisplay, showMessageBox,         fatalError,
};

}  // namespace

void kmsFatalError(const char* text) {
    std::wstring message;
    if (!decodeUtf8(text, std::strlen(text), &message)) message = L"failed";
    MessageBoxW(NULL, message.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}

extern "C" const ToolkitCalls* ostrelKmsToolkit(void) {
    return &calls;
}
