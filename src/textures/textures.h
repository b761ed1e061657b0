// The scene's two textures, read from uncompressed TGA files in the program's own folder.
#ifndef OSTREL_TEXTURES_H
#define OSTREL_TEXTURES_H

#include <GLES/gl.h>

// A decoded image, from loadTGA to its upload. The pixel rows are in texture order (t = 0 first),
// red before blue, each row padded to the 4-byte alignment GL unpacks with.
struct TgaImage {
    unsigned char imageType;
    short width;
    short height;
    unsigned char bitsPerPixel;
    GLenum format;
    unsigned char* pixels;
};

// Index 0 is the base image, index 1 the overlay.
extern const char* const textureFiles[2];
extern GLuint textures[2];

// Reads fileName from the program's folder into image. On failure shows what went wrong and
// returns false, having released whatever it took.
bool loadTGA(const char* fileName, TgaImage* image);

// Generates both texture names and uploads both images; false at the first image that fails.
bool loadTextures();

#endif
