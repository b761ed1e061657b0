// The module's entry point: the KMS toolkit's calls, as the program's loader takes them.
#include "toolkit_module.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "glut_callbacks.h"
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
    kms_glutInit,          own_glutInitDisplayMode, kms_glutCreateWindow,
    own_glutDisplayFunc,   own_glutReshapeFunc,     own_glutSpecialFunc,
    own_glutIdleFunc,      own_glutCreateMenu,      own_glutAddMenuEntry,
    own_glutAttachMenu,    kms_glutMainLoop,        kms_glutSwapBuffers,
    own_glutPostRedisplay, showMessageBox,          fatalError,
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
