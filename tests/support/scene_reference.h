// What the scene must look like, computed here from first principles and not by GL: the
// perspective projection of the quad, the texture coordinates of each pixel, bilinear sampling
// with repeat, and the blend of the overlay over the base over the black clear colour.
#ifndef OSTREL_TESTS_SCENE_REFERENCE_H
#define OSTREL_TESTS_SCENE_REFERENCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tga_files.h"

// Fixtures for whole frames: 4 x 4 texels that all differ and whose orientation shows, so that
// turning a picture, swapping red and blue, clamping instead of repeating or shifting a tile
// each changes many probes. The overlay mixes opaque, clear and half-transparent texels.
Picture frameBase();
Picture frameOverlay();

struct Colour {
    double r, g, b;
};

// Expected colour (0..1) at the centre of window pixel (x, y), y counted from the bottom, in a
// window of width x height showing the base and the overlay scrolled by offset. Empty where the
// pixel lies so close to an edge of the quad that coverage decides, not the scene.
std::optional<Colour> expectedPixel(const Picture& base, const Picture& overlay, double offset,
                                    int width, int height, int x, int y);

// Compares a frame (RGBA rows bottom first) with the reference on a grid of probes. Returns an
// empty string when every probe is within tolerance, else the first failures as
// "(x, y): expected r g b, observed r g b" lines.
std::string compareFrame(const std::vector<uint8_t>& frame, const Picture& base,
                         const Picture& overlay, double offset, int width, int height,
                         int step = 3, double tolerance = 4.0 / 255.0);

// Index of the scroll's offset (scrollCycle()) whose reference the frame matches, or -1;
// failures of the closest match go to *report.
int matchingOffset(const std::vector<uint8_t>& frame, const Picture& base, const Picture& overlay,
                   int width, int height, std::string* report);

#endif
