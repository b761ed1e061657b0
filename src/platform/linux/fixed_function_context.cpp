// The choice of client API for the fixed-function calls, made in one place for every EGL display.
//
// OpenGL ES 1.1 comes first wherever the driver offers it: it is the API the program is written
// for. Mesa 25 dropped its OpenGL ES 1 driver (eglCreateContext fails with EGL_BAD_ALLOC) but,
// as GLX does for the X11 toolkit, still gives desktop OpenGL's compatibility profile through
// EGL; the program's calls reach it through libGLESv1_CM's dispatch to the current context, and
// glClearDepthf is core OpenGL from 4.1.
#include "fixed_function_context.h"

#include <cstddef>
#include <vector>

namespace {

const EGLint openGlEs1[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
// No version asked of desktop OpenGL means version 1.0, which a driver meets with the highest
// version of its compatibility profile; a core profile has no fixed-function calls.
const EGLint compatibilityProfile[] = {EGL_NONE};

// The configurations for the API that meet the wanted attributes, in eglChooseConfig's order.
std::vector<EGLConfig> configurationsFor(const FixedFunctionApi& api, EGLDisplay display,
                                         const EGLint* wanted) {
    std::vector<EGLint> attributes;
    for (const EGLint* attribute = wanted; *attribute != EGL_NONE; attribute += 2) {
        attributes.push_back(attribute[0]);
        attributes.push_back(attribute[1]);
    }
    attributes.push_back(EGL_RENDERABLE_TYPE);
    attributes.push_back(api.renderableType);
    attributes.push_back(EGL_NONE);
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes.data(), nullptr, 0, &count) || count <= 0) return {};
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes.data(), configs.data(), count, &count)) return {};
    configs.resize(static_cast<size_t>(count));
    return configs;
}

}  // namespace

// name, api, renderableType, contextAttributes
const FixedFunctionApi fixedFunctionApis[] = {
    {"OpenGL ES 1.1", EGL_OPENGL_ES_API, EGL_OPENGL_ES_BIT, openGlEs1},
    {"OpenGL (compatibility profile)", EGL_OPENGL_API, EGL_OPENGL_BIT, compatibilityProfile},
};
const int fixedFunctionApiCount = sizeof fixedFunctionApis / sizeof fixedFunctionApis[0];

FixedFunctionContext createContextFor(const FixedFunctionApi& api, EGLDisplay display,
                                      const EGLint* wanted, ConfigRank rank) {
    FixedFunctionContext made;
    if (!eglBindAPI(api.api)) return made;
    const std::vector<EGLConfig> configs = configurationsFor(api, display, wanted);
    EGLConfig best = nullptr;
    int bestRank = -1;
    for (EGLConfig config : configs) {
        const int r = rank != nullptr ? rank(display, config) : 0;
        if (r > bestRank) {
            best = config;
            bestRank = r;
        }
    }
    if (best == nullptr) return made;
    made.context = eglCreateContext(display, best, EGL_NO_CONTEXT, api.contextAttributes);
    if (made.context == EGL_NO_CONTEXT) return made;
    made.config = best;
    made.api = &api;
    return made;
}

FixedFunctionContext createFixedFunctionContext(EGLDisplay display, const EGLint* wanted,
                                                ConfigRank rank) {
    for (int i = 0; i < fixedFunctionApiCount; ++i) {
        const FixedFunctionContext made = createContextFor(fixedFunctionApis[i], display, wanted, rank);
        if (made.context != EGL_NO_CONTEXT) return made;
    }
    return FixedFunctionContext();
}
