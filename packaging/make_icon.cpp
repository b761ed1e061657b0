// Writes the program's icon from the two images beside it, read by the program's own loader: the
// overlay blended over the base by its alpha, as on the quad, scaled to a square PNG, or to a
// Windows icon holding one picture of each side. The build runs it from the folder it copies the
// images to, once for each size the desktop asks for, or once for the Windows icon:
//   make_icon FILE.png SIDE
//   make_icon FILE.ico SIDE...
// A failure is told on standard error and ends it with 1.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// --- PNG: 8-bit RGB, the image data in stored (uncompressed) deflate blocks -------------------

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    putBigEndian(out, crc32(out->data() + start, out->size() - start));
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgb, int side) {
    std::vector<uint8_t> raw;  // each row behind its filter byte (0: none)
    const size_t row = static_cast<size_t>(side) * 3;
    for (size_t y = 0; y < static_cast<size_t>(side); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * row, rgb.begin() + (y + 1) * row);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + length == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the raw data
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(&zlib, b << 16 | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(&header, static_cast<uint32_t>(side));
    putBigEndian(&header, static_cast<uint32_t>(side));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth, RGB, deflate, no filter, no interlace
    putChunk(&png, "IHDR", header);
    putChunk(&png, "IDAT", zlib);
    putChunk(&png, "IEND", {});
    return png;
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
    const std::vector<uint8_t> bytes = icon ? encodeIcon(base, overlay, sides)
                                            : encodePng(render(base, overlay, sides[0]), sides[0]);
    std::free(base.pixels);
    std::free(overlay.pixels);

    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_icon: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
