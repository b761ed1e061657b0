// The module's entry point: the Wayland toolkit's calls, as the program's loader takes them.
#include "toolkit_module.h"

#include <string>

#include "compositor.h"
#include "toolkit.h"
#include "window_system.h"

namespace {

void showMessageBox(const char* caption, const char* text) {
    waylandShowMessageBox(caption, text);
}

// One entry per call of the table, in its order.
const WaylandToolkit calls = {
    wayland_glutInit,         wayland_glutInitDisplayMode, wayland_glutCreateWindow,
    wayland_glutDisplayFunc,  wayland_glutReshapeFunc,     wayland_glutSpecialFunc,
    wayland_glutIdleFunc,     wayland_glutCreateMenu,      wayland_glutAddMenuEntry,
    wayland_glutAttachMenu,   wayland_glutMainLoop,        wayland_glutSwapBuffers,
    wayland_glutPostRedisplay, showMessageBox,              fatalError,
};

}  // namespace

extern "C" const WaylandToolkit* ostrelWaylandToolkit(void) {
    return &calls;
}
