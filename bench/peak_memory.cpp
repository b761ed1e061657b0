// The peak memory of one load of a 4096 x 4096 file, in a process of its own: the high-water
// mark of resident memory after the load, less the one before it, next to the pixel data's size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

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

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT) {
    std::fprintf(stderr, "%ls\n", text);
    return IDOK;
}

int main(int argc, char** argv) {
    const int bits = argc > 1 ? std::atoi(argv[1]) : 32;
    const int side = 4096;
    const std::string name = "peak-" + std::to_string(bits) + ".tga";
    {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        std::string self(path, static_cast<size_t>(length));
        FILE* file = std::fopen((self.substr(0, self.rfind('/') + 1) + name).c_str(), "wb");
        unsigned char header[18] = {0, 0, 2};
        header[12] = header[14] = 0;
        header[13] = header[15] = side >> 8;
        header[16] = static_cast<unsigned char>(bits);
        std::fwrite(header, 1, sizeof header, file);
        std::vector<unsigned char> row(static_cast<size_t>(side) * (bits / 8), 0x5A);
        for (int y = 0; y < side; ++y) std::fwrite(row.data(), 1, row.size(), file);
        std::fclose(file);
    }
    const long before = highWaterKiB();
    TgaImage image;
    if (!loadTGA(name.c_str(), &image)) return 1;
    const long after = highWaterKiB();
    std::free(image.pixels);
    const double pixelMiB = static_cast<double>(side) * side * (bits / 8) / (1024.0 * 1024.0);
    std::printf("bits=%d pixels_mib=%.2f peak_growth_mib=%.2f\n", bits, pixelMiB,
                (after - before) / 1024.0);
    return 0;
}
