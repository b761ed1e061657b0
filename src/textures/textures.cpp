// TGA texture loading: the reader, and the upload of the scene's two textures.
//
// The reader takes uncompressed TGA files: true colour (type 2) of 24 or 32 bits, and grey
// (type 3) of 8 bits or 16 bits with alpha. It skips an image ID and a colour map where the file
// carries them, honours the file's row and column order, and trusts no header field it has not
// read: a header that promises more pixels than the file holds is refused before any buffer is
// asked for. Every failure is shown in a box here, where it is found.
#include "textures.h"

#include "pixel_order.h"

#include <windows.h>
#include <path_separator.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const textureFiles[2] = {"vurn.tga", "rockchecker.tga"};
GLuint textures[2];

namespace {

// What the reader accepts: image type, bits per pixel, the GL format it uploads as, and
// whether the file stores blue before red.
const struct PixelLayout {
    unsigned char imageType;
    unsigned char bitsPerPixel;
    GLenum format;
    bool blueFirst;
} pixelLayouts[] = {
    {2, 24, GL_RGB, true},
    {2, 32, GL_RGBA, true},
    {3, 8, GL_LUMINANCE, false},
    {3, 16, GL_LUMINANCE_ALPHA, false},
};

const unsigned char rightToLeft = 0x10;  // image descriptor: columns stored right to left
const unsigned char topToBottom = 0x20;  // image descriptor: rows stored top to bottom
const int64_t headerBytes = 18;
const int64_t unpackAlignment = 4;  // GL_UNPACK_ALIGNMENT, left at its default

bool showError(LPCWSTR text) {
    MessageBoxW(NULL, text, L"Error", MB_OK);
    return false;
}

bool closeAndShowError(FILE* file, LPCWSTR text) {
    fclose(file);
    return showError(text);
}

// The program's folder with fileName appended. False when the module path cannot be had whole,
// has no folder, or the result does not fit: a truncated or guessed path is never tried.
bool buildPath(const char* fileName, char* path, size_t size) {
    WCHAR modulePath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    WCHAR* separator = wcsrchr(modulePath, PATH_SEPARATOR);
    if (separator == NULL) return false;
    separator[1] = L'\0';
    const size_t folderBytes = wcstombs(path, modulePath, size);
    if (folderBytes == static_cast<size_t>(-1) || folderBytes >= size) return false;
    const size_t nameBytes = strlen(fileName);
    if (nameBytes >= size - folderBytes) return false;
    memcpy(path + folderBytes, fileName, nameBytes + 1);
    return true;
}

// Header fields are little-endian; each read says whether its bytes were there.
bool readByte(FILE* file, unsigned char* value) {
    return fread(value, 1, 1, file) == 1;
}

bool readShort(FILE* file, uint16_t* value) {
    unsigned char bytes[2];
    if (fread(bytes, 1, 2, file) != 2) return false;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

const PixelLayout* findLayout(unsigned char imageType, unsigned char bitsPerPixel) {
    for (const PixelLayout& layout : pixelLayouts) {
        if (layout.imageType == imageType && layout.bitsPerPixel == bitsPerPixel) return &layout;
    }
    return NULL;
}

// The file's length in bytes, or -1; leaves the position at the end.
int64_t fileLength(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    return ftello(file);
}

}  // namespace

bool loadTGA(const char* fileName, TgaImage* image) {
    char path[MAX_PATH];
    if (!buildPath(fileName, path, sizeof path)) return showError(L"Can't Find TGA");
    FILE* file = fopen(path, "rb");
    if (file == NULL) return showError(L"Can't Find TGA");

    unsigned char idLength = 0;
    unsigned char colourMapType = 0;
    if (!readByte(file, &idLength) || !readByte(file, &colourMapType) ||
        !readByte(file, &image->imageType)) {
        return closeAndShowError(file, L"Error reading TGA");
    }
    if ((image->imageType != 2 && image->imageType != 3) || colourMapType > 1) {
        return closeAndShowError(file, L"Incorrect texture type");
    }

    uint16_t colourMapFirst = 0, colourMapLength = 0, xOrigin = 0, yOrigin = 0;
    uint16_t width = 0, height = 0;
    unsigned char colourMapEntryBits = 0, descriptor = 0;
    if (!readShort(file, &colourMapFirst) || !readShort(file, &colourMapLength) ||
        !readByte(file, &colourMapEntryBits) || !readShort(file, &xOrigin) ||
        !readShort(file, &yOrigin) || !readShort(file, &width) || !readShort(file, &height) ||
        !readByte(file, &image->bitsPerPixel) || !readByte(file, &descriptor)) {
        return closeAndShowError(file, L"Error reading TGA");
    }
    image->width = static_cast<short>(width);
    image->height = static_cast<short>(height);

    const PixelLayout* layout = findLayout(image->imageType, image->bitsPerPixel);
    if (layout == NULL || image->width == 0 || image->height == 0) {
        return closeAndShowError(file, L"Incorrect texture type");
    }
    image->format = layout->format;
    if (image->width < 0 || image->height < 0) return closeAndShowError(file, L"Out of Memory");

    const int64_t bytesPerPixel = image->bitsPerPixel >> 3;
    const int64_t rowBytes = image->width * bytesPerPixel;
    const int64_t stride = (rowBytes + unpackAlignment - 1) / unpackAlignment * unpackAlignment;
    const int64_t dataBytes = rowBytes * image->height;
    const int64_t bufferBytes = stride * image->height;

    // The pixels start after the image ID and the colour map, wherever the header puts them.
    const int64_t colourMapBytes =
        colourMapType == 1 ? int64_t(colourMapLength) * ((colourMapEntryBits + 7) / 8) : 0;
    const int64_t dataOffset = headerBytes + idLength + colourMapBytes;
    const int64_t length = fileLength(file);
    if (length < 0 || length - dataOffset < dataBytes ||
        fseek(file, static_cast<long>(dataOffset), SEEK_SET) != 0) {
        return closeAndShowError(file, L"Error reading TGA");
    }

    if (bufferBytes > INT32_MAX) return closeAndShowError(file, L"Out of Memory");
    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(bufferBytes)));
    if (pixels == NULL) return closeAndShowError(file, L"Out of Memory");
    if (fread(pixels, 1, static_cast<size_t>(dataBytes), file) != static_cast<size_t>(dataBytes)) {
        free(pixels);
        return closeAndShowError(file, L"Error reading TGA");
    }
    fclose(file);

    if (layout->blueFirst) {
        exchangeRedAndBlue(pixels, static_cast<size_t>(dataBytes), static_cast<size_t>(bytesPerPixel));
    }
    padRows(pixels, static_cast<size_t>(rowBytes), static_cast<size_t>(stride),
            static_cast<size_t>(image->height));
    if (descriptor & topToBottom) {
        flipRows(pixels, static_cast<size_t>(stride), static_cast<size_t>(image->height));
    }
    if (descriptor & rightToLeft) {
        mirrorRows(pixels, static_cast<size_t>(stride), static_cast<size_t>(image->height),
                   static_cast<size_t>(image->width), static_cast<size_t>(bytesPerPixel));
    }
    image->pixels = pixels;
    return true;
}

bool loadTextures() {
    glGenTextures(2, textures);
    for (int index = 0; index < 2; ++index) {
        TgaImage image;
        if (!loadTGA(textureFiles[index], &image)) return false;
        glBindTexture(GL_TEXTURE_2D, textures[index]);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(image.format), image.width, image.height,
                     0, image.format, GL_UNSIGNED_BYTE, image.pixels);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
        free(image.pixels);
    }
    return true;
}
