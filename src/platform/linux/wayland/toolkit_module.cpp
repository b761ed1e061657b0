// The module's entry point: the Wayland toolkit's calls, as the program's loader takes them.
#include "toolkit_module.h"

#include "compositor.h"
#include "input.h"
#include "message_box.h"
#include "toolkit.h"

namespace {

// One entry per call of the table, in its order.
const ToolkitCalls calls = {
    wayland_glutInit,          wayland_glutInitDisplayMode, wayland_glutCreateWindow,
    wayland_glutDisplayFunc,   wayland_glutReshapeFunc,     wayland_glutSpecialFunc,
    wayland_glutIdleFunc,      wayland_glutCreateMenu,      wayland_glutAddMenuEntry,
    wayland_glutAttachMenu,    wayland_glutMainLoop,        wayland_glutSwapBuffers,
    wayland_glutPostRedisplay, showToolkitBox,              fatalError,
};

}  // namespace

extern "C" const ToolkitCalls* ostrelWaylandToolkit(void) {
    // The connection hands its seat to the input's watch, which the connection knows nothing of.
    watchSeatsWith(watchSeat);
    return &calls;
}
