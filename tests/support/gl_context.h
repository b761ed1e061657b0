// A real OpenGL ES-CM 1.1 context without a display: Mesa through EGL's surfaceless platform,
// drawing into a pbuffer of the size a window would have.
#ifndef OSTREL_TESTS_GL_CONTEXT_H
#define OSTREL_TESTS_GL_CONTEXT_H

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

class GlContext {
public:
    GlContext(int width, int height);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};

// GL_MAX_TEXTURE_SIZE of Mesa's OpenGL ES here, asked in a context of its own; 0 without one.
int largestTextureSide();

// RGBA bytes of the whole drawing surface, bottom row first, as glReadPixels gives them.
std::vector<uint8_t> readPixels(int width, int height);

// The texels of a texture of width x height, drawn one texel to a pixel with the texture's own
// filters (at texel centres bilinear sampling returns the texel itself), blending off. Leaves
// the matrices, the viewport and the enables changed: call it in a context of its own.
std::vector<uint8_t> readTexels(GLuint texture, int width, int height);

#endif
