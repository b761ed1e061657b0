// A context for the fixed-function OpenGL the program draws with, on any EGL display: the
// Wayland toolkit's window, a GBM surface, the tests' pbuffers.
#ifndef OSTREL_PLATFORM_LINUX_FIXED_FUNCTION_CONTEXT_H
#define OSTREL_PLATFORM_LINUX_FIXED_FUNCTION_CONTEXT_H

#include <EGL/egl.h>

// One client API of EGL that takes the program's OpenGL ES 1.1 calls.
struct FixedFunctionApi {
    const char* name;                 // as the user is told it
    EGLenum api;                      // for eglBindAPI
    EGLint renderableType;            // the configuration's EGL_RENDERABLE_TYPE bit
    const EGLint* contextAttributes;  // for eglCreateContext
};

// The APIs in the order they are tried: OpenGL ES 1.1, and where the driver has none (Mesa 25),
// desktop OpenGL's compatibility profile, which has every fixed-function call of OpenGL ES 1.1.
extern const FixedFunctionApi fixedFunctionApis[];
extern const int fixedFunctionApiCount;

// How much a configuration is wanted: the highest rank wins, the first of those eglChooseConfig
// lists among equals; a negative rank rules the configuration out.
using ConfigRank = int (*)(EGLDisplay display, EGLConfig config);

struct FixedFunctionContext {
    EGLContext context = EGL_NO_CONTEXT;  // EGL_NO_CONTEXT when none was made
    EGLConfig config = nullptr;
    const FixedFunctionApi* api = nullptr;
};

// A context of the first API the display's driver gives one for, with the configuration it was
// made for; that API is left bound. wanted: the configuration's attributes but its renderable
// type, ending with EGL_NONE; rank may be nullptr (every configuration alike).
FixedFunctionContext createFixedFunctionContext(EGLDisplay display, const EGLint* wanted,
                                                ConfigRank rank);

// The same for one API alone.
FixedFunctionContext createContextFor(const FixedFunctionApi& api, EGLDisplay display,
                                      const EGLint* wanted, ConfigRank rank);

#endif
