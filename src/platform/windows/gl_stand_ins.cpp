// OpenGL ES entry points that Windows' OpenGL lacks, given by their desktop equivalents.
//
// opengl32 offers every fixed-function call the program makes except the single-precision depth
// clear, which desktop OpenGL takes in double precision.
#include <windows.h>

#include <GL/gl.h>

extern "C" void APIENTRY glClearDepthf(GLclampf depth);

extern "C" void APIENTRY glClearDepthf(GLclampf depth) {
    glClearDepth(depth);
}
