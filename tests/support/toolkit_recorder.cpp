#include "toolkit_recorder.h"

#include <glut_api.h>

ToolkitCalls& toolkitCalls() {
    static ToolkitCalls calls;
    return calls;
}

extern "C" void glutSwapBuffers(void) {
    // A pbuffer has one buffer: finishing the frame is what presenting it would mean here.
    glFinish();
    ++toolkitCalls().swapBuffers;
}

extern "C" void glutPostRedisplay(void) {
    ++toolkitCalls().postRedisplay;
}
