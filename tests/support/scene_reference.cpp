/*
 * Computes the picture the scene should show, pixel by pixel, and checks rendered frames against
 * it. expectedPixel maps a window pixel back onto the quad, samples both pictures there through
 * sample and texel, and blends them. compareFrame probes a grid of pixels that way and returns its
 * findings as text, where an empty string means a match. matchingOffset repeats that comparison
 * for each offset of the scroll cycle until one fits.
 */
#include "scene_reference.h"

#include <cmath>
#include <sstream>

#include "scroll_cycle.h"

Picture frameBase() {
    return distinctPicture(4, 4, 3, 5);
}

Picture frameOverlay() {
    Picture picture = distinctPicture(4, 4, 4, 120);
    const uint8_t alphas[16] = {255, 0, 128, 0, 0, 255, 0, 64, 200, 0, 255, 0, 0, 32, 0, 255};
    // Every fourth sample, starting at index 3, is an alpha, so only those are replaced and the
    // colours stay distinct.
    for (int i = 0; i < 16; ++i) picture.samples[static_cast<size_t>(i) * 4 + 3] = alphas[i];
    return picture;
}

namespace {

struct Rgba {
    double r, g, b, a;
};

// Expands to RGBA as GL does for these formats: one or two channels spread luminance over red,
// green and blue, and a picture without alpha counts as opaque.
Rgba texel(const Picture& picture, int x, int y) {
    const auto sample = [&](int channel) { return picture.at(x, y, channel) / 255.0; };
    switch (picture.channels) {
        case 1: return {sample(0), sample(0), sample(0), 1.0};
        case 2: return {sample(0), sample(0), sample(0), sample(1)};
        case 3: return {sample(0), sample(1), sample(2), 1.0};
        default: return {sample(0), sample(1), sample(2), sample(3)};
    }
}

int wrap(int i, int n) {
    // In C++ -1 % 4 is -1, so n is added before the second remainder: -1 becomes 3, and 4 becomes
    // 0.
    return ((i % n) + n) % n;
}

// GL_LINEAR with GL_REPEAT in both directions.
Rgba sample(const Picture& picture, double s, double t) {
    // Texel centres lie at half units, hence the 0.5. With width 4 and s = 0, u is -0.5, u0 is -1
    // and a is 0.5, so columns 3 and 0 mix equally across the seam.
    const double u = s * picture.width - 0.5, v = t * picture.height - 0.5;
    const double u0 = std::floor(u), v0 = std::floor(v);
    const double a = u - u0, b = v - v0;
    const int x0 = wrap(static_cast<int>(u0), picture.width), x1 = wrap(x0 + 1, picture.width);
    const int y0 = wrap(static_cast<int>(v0), picture.height), y1 = wrap(y0 + 1, picture.height);
    const Rgba t00 = texel(picture, x0, y0), t10 = texel(picture, x1, y0);
    const Rgba t01 = texel(picture, x0, y1), t11 = texel(picture, x1, y1);
    const auto mix = [&](double p00, double p10, double p01, double p11) {
        return (1 - a) * (1 - b) * p00 + a * (1 - b) * p10 + (1 - a) * b * p01 + a * b * p11;
    };
    return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g),
            mix(t00.b, t10.b, t01.b, t11.b), mix(t00.a, t10.a, t01.a, t11.a)};
}

}  // namespace

std::optional<Colour> expectedPixel(const Picture& base, const Picture& overlay, double offset,
                                    int width, int height, int x, int y) {
    // A vertical field of view of 45 degrees: cot(22.5) = 1 + sqrt(2). The quad lies at z = -2
    // in eye space, so a point (X, Y) of it lands at normalised device coordinates
    // (m0 X / 2, m5 Y / 2).
    const double m5 = 1 + std::sqrt(2.0);
    const double aspect = static_cast<double>(width) / height;
    const double m0 = m5 / aspect;
    // The 0.5 takes the pixel's centre.
    const double ndcX = 2 * (x + 0.5) / width - 1, ndcY = 2 * (y + 0.5) / height - 1;
    const double qx = 2 * ndcX / m0, qy = 2 * ndcY / m5;

    // Pixels from the quad's edges, in window units.
    const double edgeX = (1 - std::fabs(qx)) * m0 / 2 * width / 2;
    // Half the quad's height is m5 / 4 of the window's: at 480 rows about 290 pixels, beyond the
    // 240 to the window's edge. Its half width is the same 290, so a window 640 wide shows black
    // strips of about 30 pixels.
    const double edgeY = (1 - std::fabs(qy)) * m5 / 2 * height / 2;
    if (std::fabs(edgeX) < 1.5 || std::fabs(edgeY) < 1.5) return std::nullopt;
    if (edgeX < 0 || edgeY < 0) return Colour{0, 0, 0};

    // Texture coordinates run 0 to 3 from the left and bottom edges to the right and top ones.
    const double s = 3 * (qx + 1) / 2, t = 3 * (qy + 1) / 2;
    const Rgba under = sample(base, s, t);
    // Only the overlay scrolls; the base stays where it is.
    const Rgba over = sample(overlay, s + offset, t);
    const double keep = 1 - over.a;
    return Colour{over.r * over.a + under.r * under.a * keep,
                  over.g * over.a + under.g * under.a * keep,
                  over.b * over.a + under.b * under.a * keep};
}

std::string compareFrame(const std::vector<uint8_t>& frame, const Picture& base,
                         const Picture& overlay, double offset, int width, int height, int step,
                         double tolerance) {
    std::ostringstream failures;
    int failed = 0, probed = 0;
    // Starting at half a step keeps off the border: step 3 probes 1, 4, 7 and so on.
    for (int y = step / 2; y < height; y += step) {
        for (int x = step / 2; x < width; x += step) {
            const std::optional<Colour> expected =
                expectedPixel(base, overlay, offset, width, height, x, y);
            if (!expected) continue;
            ++probed;
            const uint8_t* observed = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const double got[3] = {observed[0] / 255.0, observed[1] / 255.0, observed[2] / 255.0};
            const double want[3] = {expected->r, expected->g, expected->b};
            bool close = true;
            for (int c = 0; c < 3; ++c) close = close && std::fabs(got[c] - want[c]) <= tolerance;
            // failed++ runs for every miss, so the total stays right though only the first ten are
            // written out.
            if (!close && failed++ < 10) {
                failures << "(" << x << ", " << y << "): expected " << std::lround(want[0] * 255)
                         << " " << std::lround(want[1] * 255) << " " << std::lround(want[2] * 255)
                         << ", observed " << int(observed[0]) << " " << int(observed[1]) << " "
                         << int(observed[2]) << "\n";
            }
        }
    }
    if (failed > 0) failures << failed << " of " << probed << " probes off\n";
    // Without this line a frame with no usable probe would return an empty string and pass as a
    // match.
    if (probed == 0) failures << "nothing probed\n";
    return failures.str();
}

int matchingOffset(const std::vector<uint8_t>& frame, const Picture& base, const Picture& overlay,
                   int width, int height, std::string* report) {
    const std::vector<float>& offsets = scrollCycle();
    size_t shortest = std::string::npos;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const std::string failures = compareFrame(frame, base, overlay, offsets[i], width, height, 5);
        if (failures.empty()) return static_cast<int>(i);
        // The length of the report stands for closeness; npos, the largest size_t, lets the first
        // failure in.
        if (report != nullptr && failures.size() < shortest) {
            shortest = failures.size();
            *report = "closest offset " + std::to_string(offsets[i]) + ":\n" + failures;
        }
    }
    return -1;
}
