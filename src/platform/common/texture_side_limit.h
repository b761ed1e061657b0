// The largest side of a texture the current GL takes at a mipmap level, for the platforms' check
// of the program's uploads (texture_limit.cpp in each platform folder).
//
// A GL refuses a larger image with an error the program never asks for and then draws the quad
// untextured; the platforms make such an upload the toolkit's fatal error instead. The limit is
// asked once, at the first upload, when the window's context is current.
#ifndef OSTREL_PLATFORM_COMMON_TEXTURE_SIDE_LIMIT_H
#define OSTREL_PLATFORM_COMMON_TEXTURE_SIDE_LIMIT_H

#include <GLES/gl.h>

// 0 where there is nothing to hold an image against: the GL gave no limit, or the level is out
// of range.
inline GLint textureSideLimit(GLint level) {
    static const GLint limit = [] {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        return largest;
    }();
    return limit > 0 && level >= 0 && level < 31 ? limit >> level : 0;
}

#endif
