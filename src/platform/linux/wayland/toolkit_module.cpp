// The module's entry point: the Wayland toolkit's calls, as the program's loader takes them.
#include "toolkit_module.h"

#include "compositor.h"
#include "glut_callbacks.h"
#include "input.h"
#include "message_box.h"
#include "toolkit.h"

namespace {

// One entry per call of the table, in its order.
const ToolkitCalls calls = {
    wayland_glutInit,      own_glutInitDisplayMode,     wayland_glutCreateWindow,
    own_glutDisplayFunc,   own_glutReshapeFunc,         own_glutSpecialFunc,
    own_glutIdleFunc,      own_glutCreateMenu,          own_glutAddMenuEntry,
    own_glutAttachMenu,    wayland_glutMainLoop,        wayland_glutSwapBuffers,
    own_glutPostRedisplay, showToolkitBox,              fatalError,
};

}  // namespace

extern "C" const ToolkitCalls* ostrelWaylandToolkit(void) {
    // The connection hands its seat to the input's watch, which the connection knows nothing of.
    watchSeatsWith(watchSeat);
    return &calls;
}
