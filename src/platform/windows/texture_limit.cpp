// The program's texture uploads, held against the largest texture the GL takes.
//
// opengl32 refuses an image wider or taller than GL_MAX_TEXTURE_SIZE with an error the program
// never asks for, and the quad is then drawn untextured: a white picture and not a word. The
// program is linked with --wrap=glTexImage2D, so each of its uploads comes here first; one that is
// too large for this GL is the toolkit's fatal error (its box, then exit code 1), as on Linux and
// in the browser.
#include <GLES/gl.h>

#include <wchar.h>

#include "texture_side_limit.h"
#include "toolkit.h"

extern "C" {
void GL_APIENTRY __real_glTexImage2D(GLenum target, GLint level, GLint internalFormat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format,
                                     GLenum type, const void* pixels);

void GL_APIENTRY __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format,
                                     GLenum type, const void* pixels) {
    const GLint largest = textureSideLimit(level);
    if (largest > 0 && (width > largest || height > largest)) {
        wchar_t text[160];
        swprintf(text, sizeof text / sizeof text[0],
                 L"an image of %d x %d pixels is larger than the largest texture this GL takes, "
                 L"%d x %d", static_cast<int>(width), static_cast<int>(height),
                 static_cast<int>(largest), static_cast<int>(largest));
        toolkitFatalError(text);
    }
    __real_glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
}  // extern "C"
