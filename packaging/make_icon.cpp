// Writes the program's icon from the two images beside it, read by the program's own loader: the
// overlay blended over the base by its alpha, as on the quad, scaled to a square PNG, or to a
// Windows icon holding one picture of each side. The build runs it from the folder it copies the
// images to, once for each size the desktop asks for, or once for the Windows icon:
//   make_icon FILE.png SIDE
//   make_icon FILE.ico SIDE...
// A failure is told on standard error and ends it with 1.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include "textures.h"

// The loader's failures go to standard error: a build shows no boxes.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
    std::fprintf(stderr, "make_icon: %ls: %ls\n", caption, text);
    return IDOK;
}

namespace {

struct Texel {
    double r, g, b, a;
};

// The texel at (u, v) in 0..1, v = 0 the first row, as GL would take it without filtering.
Texel texel(const TgaImage& image, double u, double v) {
    // Channels per pixel, by the loader's GL format.
    const int channels = image.format == GL_RGBA ? 4 : image.format == GL_RGB ? 3
                       : image.format == GL_LUMINANCE_ALPHA ? 2 : 1;
    const size_t stride = (static_cast<size_t>(image.width) * channels + 3) / 4 * 4;
    const int x = static_cast<int>(u * image.width);
    const int y = static_cast<int>(v * image.height);
    const unsigned char* p = image.pixels + static_cast<size_t>(y) * stride +
                             static_cast<size_t>(x) * channels;
    if (channels >= 3) return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, channels == 4 ? p[3] / 255.0 : 1.0};
    return {p[0] / 255.0, p[0] / 255.0, p[0] / 255.0, channels == 2 ? p[1] / 255.0 : 1.0};
}

// RGB rows, top first: each pixel the mean of 4 x 4 samples of the blend.
std::vector<uint8_t> render(const TgaImage& base, const TgaImage& overlay, int side) {
    const int samples = 4;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    const double u = (x + (i + 0.5) / samples) / side;
                    const double v = 1.0 - (y + (j + 0.5) / samples) / side;
                    const Texel under = texel(base, u, v);
                    const Texel over = texel(overlay, u, v);
                    sum[0] += over.r * over.a + under.r * (1 - over.a);
                    sum[1] += over.g * over.a + under.g * (1 - over.a);
                    sum[2] += over.b * over.a + under.b * (1 - over.a);
                }
            }
            for (double channel : sum) {
                rgb.push_back(static_cast<uint8_t>(channel / (samples * samples) * 255.0 + 0.5));
            }
        }
    }
    return rgb;
}

// --- PNG: 8-bit RGB, written by libpng ------------------------------------------------------

// The picture as a PNG file, compressed (libpng's simplified API: its own filters and zlib);
// false, with libpng's word on standard error, when it cannot be written.
bool writePng(FILE* file, const std::vector<uint8_t>& rgb, int side) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: %s\n", image.message);
        return false;
    }
    return true;
}

// --- Windows icon: one 32-bit device-independent bitmap per side, opaque ----------------------

void putLittleEndian(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The picture as an icon resource stores it: a bitmap header of twice the height (colour, then
// mask), the colour rows bottom first in blue, green, red, alpha, and the mask rows (one bit a
// pixel, rows of whole 32-bit words), all clear: every pixel is drawn.
std::vector<uint8_t> encodeIconImage(const std::vector<uint8_t>& rgb, int side) {
    const uint32_t colourBytes = static_cast<uint32_t>(side) * side * 4;
    const uint32_t maskBytes = static_cast<uint32_t>((side + 31) / 32 * 4) * side;
    std::vector<uint8_t> image;
    putLittleEndian(&image, 40, 4);  // the header's size
    putLittleEndian(&image, static_cast<uint32_t>(side), 4);
    putLittleEndian(&image, static_cast<uint32_t>(side) * 2, 4);
    putLittleEndian(&image, 1, 2);   // planes
    putLittleEndian(&image, 32, 2);  // bits a pixel
    putLittleEndian(&image, 0, 4);   // uncompressed
    putLittleEndian(&image, colourBytes + maskBytes, 4);
    for (int field = 0; field < 4; ++field) putLittleEndian(&image, 0, 4);  // resolution, colours
    for (int y = side - 1; y >= 0; --y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            image.insert(image.end(), {p[2], p[1], p[0], 0xFF});
        }
    }
    image.insert(image.end(), maskBytes, 0);
    return image;
}

// The icon file: its header, a directory entry for each picture, then the pictures.
std::vector<uint8_t> encodeIcon(const TgaImage& base, const TgaImage& overlay, const std::vector<int>& sides) {
    std::vector<std::vector<uint8_t>> images;
    for (int side : sides) images.push_back(encodeIconImage(render(base, overlay, side), side));
    std::vector<uint8_t> icon;
    putLittleEndian(&icon, 0, 2);  // reserved
    putLittleEndian(&icon, 1, 2);  // an icon, not a cursor
    putLittleEndian(&icon, static_cast<uint32_t>(sides.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        icon.push_back(static_cast<uint8_t>(sides[i] == 256 ? 0 : sides[i]));  // 0 stands for 256
        icon.push_back(static_cast<uint8_t>(sides[i] == 256 ? 0 : sides[i]));
        icon.push_back(0);             // no palette
        icon.push_back(0);             // reserved
        putLittleEndian(&icon, 1, 2);  // planes
        putLittleEndian(&icon, 32, 2);
        putLittleEndian(&icon, static_cast<uint32_t>(images[i].size()), 4);
        putLittleEndian(&icon, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) icon.insert(icon.end(), image.begin(), image.end());
    return icon;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool icon = argc >= 3 && endsWith(argv[1], ".ico");
    std::vector<int> sides;
    for (int i = 2; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    const int largest = icon ? 256 : 1024;
    bool usable = icon ? !sides.empty() : sides.size() == 1;
    for (int side : sides) usable = usable && side >= 1 && side <= largest;
    if (!usable) {
        std::fprintf(stderr, "usage: make_icon FILE.png SIDE (1 to 1024)\n"
                             "       make_icon FILE.ico SIDE... (1 to 256)\n");
        return 2;
    }
    TgaImage base, overlay;
    if (!loadTGA(textureFiles[0], &base)) return 1;
    if (!loadTGA(textureFiles[1], &overlay)) return 1;
    const std::vector<uint8_t> rgb = icon ? std::vector<uint8_t>() : render(base, overlay, sides[0]);
    const std::vector<uint8_t> bytes = icon ? encodeIcon(base, overlay, sides) : std::vector<uint8_t>();
    std::free(base.pixels);
    std::free(overlay.pixels);

    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = icon ? std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()
                              : writePng(file, rgb, sides[0]);
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_icon: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
