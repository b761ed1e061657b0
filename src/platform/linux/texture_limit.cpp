// The program's texture uploads, held against the largest texture the GL takes.
//
// A GL refuses an image wider or taller than GL_MAX_TEXTURE_SIZE with an error the program never
// asks for, and the quad is then drawn untextured: a white picture and not a word. The program is
// linked with --wrap=glTexImage2D, so each of its uploads comes here first; one that is too large
// for this GL is the running toolkit's fatal error (its box, then exit code 1), as it is in the
// browser.
#include <GLES/gl.h>

#include <cstdio>

#include "texture_side_limit.h"
#include "window_system.h"

extern "C" {
void __real_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const void* pixels);

void __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const void* pixels) {
    const GLint largest = textureSideLimit(level);
    if (largest > 0 && (width > largest || height > largest)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "an image of %d x %d pixels is larger than the largest texture this GL "
                      "takes, %d x %d", static_cast<int>(width), static_cast<int>(height),
                      static_cast<int>(largest), static_cast<int>(largest));
        windowSystem().toolkit->fatalError(text);
    }
    __real_glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
}  // extern "C"
