// The surfaceless EGL display is set up once per process and never terminated: Mesa unloads its
// driver on eglTerminate, and what the driver still held would then show as leaks.
#include "gl_context.h"

#include <EGL/egl.h>

#include "fixed_function_context.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The static is initialised on the first call and keeps a failure too: after one failed attempt
// every later call returns EGL_NO_DISPLAY without trying again.
EGLDisplay display() {
    static EGLDisplay shared = [] {
        // Must come before eglGetDisplay, which picks Mesa's platform from this variable; the 1
        // replaces a value already set.
        setenv("EGL_PLATFORM", "surfaceless", 1);
        EGLDisplay opened = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (opened == EGL_NO_DISPLAY || !eglInitialize(opened, nullptr, nullptr)) {
            std::fprintf(stderr, "no surfaceless EGL display\n");
            return EGL_NO_DISPLAY;
        }
        return opened;
    }();
    return shared;
}
}  // namespace

GlContext::GlContext(int width, int height, const FixedFunctionApi* only)
    : width_(width), height_(height) {
    EGLDisplay shared = display();
    // Each early return leaves context_ null, so ok() is false and the destructor has nothing to
    // release.
    if (shared == EGL_NO_DISPLAY) return;
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                             EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
    const FixedFunctionContext made = only != nullptr ? createContextFor(*only, shared, wanted, nullptr)
                                                      : createFixedFunctionContext(shared, wanted, nullptr);
    if (made.context == EGL_NO_CONTEXT) return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(shared, made.config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(shared, surface, surface, made.context)) {
        // The members are not set yet, so the destructor would not release these two.
        eglDestroyContext(shared, made.context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(shared, surface);
        return;
    }
    surface_ = surface;
    context_ = made.context;
    api_ = made.api;
}

GlContext::~GlContext() {
    if (context_ == nullptr) return;
    // Unbinds first, because EGL puts off destroying a context or surface while it is current.
    eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display(), static_cast<EGLContext>(context_));
    eglDestroySurface(display(), static_cast<EGLSurface>(surface_));
}

int largestTextureSide() {
    // Takes over as the thread's current context and leaves none current on return, so a caller's
    // own would have to be made current again.
    GlContext context(1, 1);
    if (!context.ok()) return 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}

std::vector<uint8_t> readPixels(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows must be packed to fit the vector: at width 3 a row is 12 bytes, which an alignment of 8
    // would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<uint8_t> readTexels(GLuint texture, int width, int height) {
    // Corner (-1, -1) pairs with coordinate (0, 0), so the texture's first row lands at the bottom
    // and is read back first. At width 4, pixel 0's centre samples 0.5 / 4, the centre of texel 0.
    static const GLfloat corners[] = {1, -1, 1, 1, -1, -1, -1, 1};
    static const GLfloat coordinates[] = {1, 0, 1, 1, 0, 0, 0, 1};
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL keeps this pointer after the call and the arrays stay enabled, so the data is static.
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    return readPixels(width, height);
}
