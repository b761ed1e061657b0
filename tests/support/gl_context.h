// A real context for the program's OpenGL ES 1.1 calls without a display: Mesa through EGL's
// surfaceless platform, drawing into a pbuffer of the size a window would have. It is of the
// client API the Wayland toolkit would take (OpenGL ES 1.1, else desktop OpenGL's compatibility
// profile: fixed_function_context.h), or of the one API asked for.
#ifndef OSTREL_TESTS_GL_CONTEXT_H
#define OSTREL_TESTS_GL_CONTEXT_H

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

struct FixedFunctionApi;

class GlContext {
public:
    GlContext(int width, int height, const FixedFunctionApi* only = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The API the context is of, once made.
    const FixedFunctionApi* api() const { return api_; }

private:
    int width_;
    int height_;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    const FixedFunctionApi* api_ = nullptr;
};

// GL_MAX_TEXTURE_SIZE of Mesa here, asked in a context of its own; 0 without one.
int largestTextureSide();

// RGBA bytes of the whole drawing surface, bottom row first, as glReadPixels gives them.
std::vector<uint8_t> readPixels(int width, int height);

// The texels of a texture of width x height, drawn one texel to a pixel with the texture's own
// filters (at texel centres bilinear sampling returns the texel itself), blending off. Leaves
// the matrices, the viewport and the enables changed: call it in a context of its own.
std::vector<uint8_t> readTexels(GLuint texture, int width, int height);

#endif
