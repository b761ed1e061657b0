// The peak memory of one load of a 4096 x 4096 file, in a process of its own: the high-water
// mark of resident memory after the load, less the one before it, next to the pixel data's size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tga_files.h"
#include "textures.h"

namespace {
long highWaterKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    const int bits = argc > 1 ? std::atoi(argv[1]) : 32;
    const int side = 4096;
    const std::string name = "peak-" + std::to_string(bits) + ".tga";
    {
        // Row by row, so that writing the file leaves the high-water mark where it was.
        const std::string path = programFolder() + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 1;
        const std::vector<uint8_t> header = tgaHeader(side, side, bits, TgaLayout());
        bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        const std::vector<unsigned char> row(static_cast<size_t>(side) * (bits / 8), 0x5A);
        for (int y = 0; y < side && written; ++y) {
            written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
        }
        if (std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const long before = highWaterKiB();
    TgaImage image;
    if (!loadTGA(name.c_str(), &image)) {
        std::fprintf(stderr, "cannot load %s\n", name.c_str());
        return 1;
    }
    const long after = highWaterKiB();
    std::free(image.pixels);
    const double pixelMiB = static_cast<double>(side) * side * (bits / 8) / (1024.0 * 1024.0);
    std::printf("bits=%d pixels_mib=%.2f peak_growth_mib=%.2f\n", bits, pixelMiB,
                (after - before) / 1024.0);
    return 0;
}
