// The window's frame-buffer configuration.
//
// freeglut asks GLX for the display mode's buffers and takes the configuration GLX ranks first,
// which on Mesa is the one with the deepest depth buffer, 32 bits. Mesa's software rasteriser
// draws a full-screen frame faster with a 16-bit depth buffer, and the scene needs no more: its
// two quads lie in one plane, so the depth test passes and fails alike at any precision. So when
// a request asks for a depth buffer of at most 16 bits, the configuration that is GLX's first
// choice in every other respect but has a 16-bit depth buffer, and no stencil, accumulation or
// multisample buffers, is moved to the front. The executable exports this definition so that
// freeglut's own call reaches it; the request is otherwise GLX's.
#include <dlfcn.h>

#include <GL/glx.h>

namespace {

const int fastestDepthBits = 16;

// The attributes the chosen configuration shares with GLX's first choice.
const int keptAttributes[] = {
    GLX_RENDER_TYPE, GLX_DRAWABLE_TYPE, GLX_X_VISUAL_TYPE, GLX_CONFIG_CAVEAT, GLX_DOUBLEBUFFER,
    GLX_STEREO,      GLX_BUFFER_SIZE,   GLX_RED_SIZE,      GLX_GREEN_SIZE,    GLX_BLUE_SIZE,
    GLX_ALPHA_SIZE,  GLX_AUX_BUFFERS,
};

// The attributes and values a lean configuration has.
const struct {
    int attribute, value;
} leanAttributes[] = {
    {GLX_DEPTH_SIZE, fastestDepthBits}, {GLX_STENCIL_SIZE, 0},     {GLX_ACCUM_RED_SIZE, 0},
    {GLX_ACCUM_GREEN_SIZE, 0},          {GLX_ACCUM_BLUE_SIZE, 0},  {GLX_ACCUM_ALPHA_SIZE, 0},
    {GLX_SAMPLE_BUFFERS, 0},            {GLX_SAMPLES, 0},
};

int requestedDepthBits(const int* attributes) {
    for (const int* a = attributes; a != nullptr && a[0] != None; a += 2) {
        if (a[0] == GLX_DEPTH_SIZE) return a[1];
    }
    return 0;
}

int valueOf(Display* display, GLXFBConfig config, int attribute) {
    int value = -1;
    if (glXGetFBConfigAttrib(display, config, attribute, &value) != Success) return -1;
    return value;
}

bool isLeanFormOf(Display* display, GLXFBConfig config, GLXFBConfig first) {
    for (const auto& lean : leanAttributes) {
        if (valueOf(display, config, lean.attribute) != lean.value) return false;
    }
    for (const int attribute : keptAttributes) {
        if (valueOf(display, config, attribute) != valueOf(display, first, attribute)) return false;
    }
    return true;
}

}  // namespace

extern "C" GLXFBConfig* glXChooseFBConfig(Display* display, int screen, const int* attributes,
                                          int* count) {
    using Choose = GLXFBConfig* (*)(Display*, int, const int*, int*);
    static const Choose real = reinterpret_cast<Choose>(dlsym(RTLD_NEXT, "glXChooseFBConfig"));
    if (real == nullptr) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    GLXFBConfig* configs = real(display, screen, attributes, count);
    const int depth = requestedDepthBits(attributes);
    if (configs == nullptr || count == nullptr || depth <= 0 || depth > fastestDepthBits) {
        return configs;
    }
    for (int i = 1; i < *count; ++i) {
        if (!isLeanFormOf(display, configs[i], configs[0])) continue;
        const GLXFBConfig lean = configs[i];
        for (int k = i; k > 0; --k) configs[k] = configs[k - 1];
        configs[0] = lean;
        break;
    }
    return configs;
}
