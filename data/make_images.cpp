// Writes the program's two images: data/vurn.tga (the base) and data/rockchecker.tga (the
// overlay). Both are uncompressed, stored bottom row first, 256 x 256.
//
//   base:    24 bit, a warm tile with a light frame and a disc near its top-left corner, so the
//            three-by-three tiling and the picture's orientation are plain to see;
//   overlay: 32 bit, a checker of opaque slate cells and fully transparent ones with soft edges,
//            so the base shows through and the overlay's movement is easy to follow.
//
// Build and run from the source folder: cmake --build build --target make_images && build/make_images data
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tga_files.h"

namespace {

const int side = 256;

Picture emptyPicture(int channels) {
    Picture picture;
    picture.width = side;
    picture.height = side;
    picture.channels = channels;
    return picture;
}

uint8_t byte(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// 0 inside, 1 outside, with a ramp of the given width across the edge.
double smoothEdge(double distance, double width) {
    const double t = std::clamp(distance / width + 0.5, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Picture basePicture() {
    Picture picture = emptyPicture(3);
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
            picture.samples.insert(picture.samples.end(), {byte(r), byte(g), byte(b)});
        }
    }
    return picture;
}

Picture overlayPicture() {
    const int cell = 64;
    Picture picture = emptyPicture(4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool opaque = ((x / cell) + (y / cell)) % 2 == 0;
            // Distance to the nearest cell border, for the soft edge of every opaque cell.
            const double cx = (x % cell) + 0.5, cy = (y % cell) + 0.5;
            const double border = std::min(std::min(cx, cell - cx), std::min(cy, cell - cy));
            const double alpha = opaque ? 1 - smoothEdge(5 - border, 8) : 0.0;
            const double shade = 0.30 + 0.25 * (y + 0.5) / side;
            picture.samples.insert(picture.samples.end(), {byte(shade - 0.05), byte(shade + 0.05),
                                                           byte(shade + 0.25), byte(alpha)});
        }
    }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    // The overlay's descriptor names its eight alpha bits.
    TgaLayout overlayLayout;
    overlayLayout.descriptor = 8;
    try {
        writeFile(folder + "/vurn.tga", encodeTga(basePicture()));
        writeFile(folder + "/rockchecker.tga", encodeTga(overlayPicture(), overlayLayout));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
