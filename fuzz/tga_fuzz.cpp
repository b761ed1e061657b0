// Arbitrary bytes through the TGA reader, as a file in the program's folder. Whatever the bytes,
// the reader must refuse or accept them without reading or writing outside its buffers and
// without leaking; an accepted image must fill the buffer it claims.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tga_files.h"
#include "textures.h"

namespace {
const std::string& inputPath() {
    static const std::string path = programFolder() + "fuzz-input.tga";
    return path;
}

// Where the sum of an image's bytes goes, so that reading them cannot be optimised away.
volatile unsigned touched;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    TgaImage image;
    if (loadTGA("fuzz-input.tga", &image)) {
        // Touch every byte the upload would read: one padded row per line.
        const size_t bytesPerPixel = image.bitsPerPixel / 8;
        const size_t stride = (image.width * bytesPerPixel + 3) / 4 * 4;
        unsigned sum = 0;
        for (size_t i = 0; i < stride * static_cast<size_t>(image.height); ++i) sum += image.pixels[i];
        touched = sum;
        std::free(image.pixels);
    }
    return 0;
}
