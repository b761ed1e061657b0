// Writes the program's two images: data/vurn.tga (the base) and data/rockchecker.tga (the
// overlay). Both are uncompressed, stored bottom row first, 256 x 256.
//
//   base:    24 bit, a warm tile with a light frame and a disc near its top-left corner, so the
//            three-by-three tiling and the picture's orientation are plain to see;
//   overlay: 32 bit, a checker of opaque slate cells and fully transparent ones with soft edges,
//            so the base shows through and the overlay's movement is easy to follow.
//
// Build and run from the build folder: cmake --build . --target make_images && ./make_images ../data
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int side = 256;

bool writeTga(const std::string& path, int bitsPerPixel, const std::vector<uint8_t>& bgra) {
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                side & 0xFF, side >> 8, side & 0xFF, side >> 8,
                                static_cast<uint8_t>(bitsPerPixel),
                                static_cast<uint8_t>(bitsPerPixel == 32 ? 8 : 0)};
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fwrite(header, 1, sizeof header, file);
    const size_t bytesPerPixel = static_cast<size_t>(bitsPerPixel / 8);
    for (size_t i = 0; i < bgra.size(); i += 4) std::fwrite(&bgra[i], 1, bytesPerPixel, file);
    return std::fclose(file) == 0;
}

uint8_t byte(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// 0 inside, 1 outside, with a ramp of the given width across the edge.
double smoothEdge(double distance, double width) {
    const double t = std::clamp(distance / width + 0.5, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::vector<uint8_t> basePixels() {
    std::vector<uint8_t> bgra;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double u = (x + 0.5) / side, v = (y + 0.5) / side;
            double r = 0.85 - 0.35 * v + 0.10 * u, g = 0.45 + 0.25 * u * v, b = 0.20 + 0.45 * v;
            const double frame = std::min(std::min(u, 1 - u), std::min(v, 1 - v)) * side;
            const double inFrame = 1 - smoothEdge(frame - 6, 2);
            const double disc = std::hypot(u - 0.28, v - 0.72) * side;
            const double inDisc = 1 - smoothEdge(disc - 34, 2);
            for (double* channel : {&r, &g, &b}) {
                *channel = *channel * (1 - inFrame) + 0.96 * inFrame;
                *channel = *channel * (1 - inDisc) + 0.98 * inDisc;
            }
            bgra.insert(bgra.end(), {byte(b), byte(g), byte(r), 255});
        }
    }
    return bgra;
}

std::vector<uint8_t> overlayPixels() {
    const int cell = 64;
    std::vector<uint8_t> bgra;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool opaque = ((x / cell) + (y / cell)) % 2 == 0;
            // Distance to the nearest cell border, for the soft edge of every opaque cell.
            const double cx = (x % cell) + 0.5, cy = (y % cell) + 0.5;
            const double border = std::min(std::min(cx, cell - cx), std::min(cy, cell - cy));
            const double alpha = opaque ? 1 - smoothEdge(5 - border, 8) : 0.0;
            const double shade = 0.30 + 0.25 * (y + 0.5) / side;
            bgra.insert(bgra.end(), {byte(shade + 0.25), byte(shade + 0.05), byte(shade - 0.05),
                                     byte(alpha)});
        }
    }
    return bgra;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    if (!writeTga(folder + "/vurn.tga", 24, basePixels()) ||
        !writeTga(folder + "/rockchecker.tga", 32, overlayPixels())) {
        std::fprintf(stderr, "cannot write the images into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
