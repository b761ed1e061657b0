// loadTGA against its floor and a peer, on 24- and 32-bit files of 256, 2048 and 4096 pixels a
// side written here:
//   floor: the same pixel bytes fread into a freshly allocated buffer of the same size, page
//          faults included, as in a fresh process;
//   peer:  stbi_load on the same file.
// Run through bench/run.sh, which runs each once a round, interleaved, and takes ratios within
// each round.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include "tga_files.h"
#include "textures.h"

namespace {

std::string folder() {
    return programFolder();
}

size_t pixelBytes(int bits, int side) {
    return static_cast<size_t>(side) * side * (bits / 8);
}

std::string fileName(int bits, int side) {
    return "bench-" + std::to_string(bits) + "-" + std::to_string(side) + ".tga";
}

// Writes the file once per process: a bottom-left true-colour TGA of varied bytes.
const std::string& prepare(int bits, int side) {
    static std::vector<std::string> made;
    const std::string name = fileName(bits, side);
    for (const std::string& m : made) {
        if (m == name) return m;
    }
    TgaLayout layout;
    layout.descriptor = bits == 32 ? 8 : 0;
    std::vector<uint8_t> bytes = tgaHeader(side, side, bits, layout);
    bytes.resize(bytes.size() + pixelBytes(bits, side));
    uint32_t state = 12345;
    for (size_t i = 18; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(state >> 24);
    }
    writeFile(folder() + name, bytes);
    made.push_back(name);
    return made.back();
}

void loadTga(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    const std::string& name = prepare(bits, side);
    for (auto _ : state) {
        TgaImage image;
        if (!loadTGA(name.c_str(), &image)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels);
        std::free(image.pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixelBytes(bits, side)));
}

void freadFloor(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    const std::string path = folder() + prepare(bits, side);
    const size_t size = pixelBytes(bits, side);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 18, SEEK_SET);
        unsigned char* pixels = static_cast<unsigned char*>(std::malloc(size));
        if (std::fread(pixels, 1, size, file) != size) state.SkipWithError("short read");
        std::fclose(file);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void stbLoad(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    const std::string path = folder() + prepare(bits, side);
    for (auto _ : state) {
        int width, height, channels;
        unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
        if (pixels == nullptr) state.SkipWithError("stb failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixelBytes(bits, side)));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int bits : {24, 32}) {
        for (int side : {256, 2048, 4096}) b->Args({bits, side});
    }
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

// A fixed mmap threshold: every pixel buffer is a fresh mapping whose pages fault in as they are
// first written, as in a fresh process, instead of memory glibc kept from the last iteration.
const int freshBuffers = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

BENCHMARK(loadTga)->Apply(sizes);
BENCHMARK(freadFloor)->Apply(sizes);
BENCHMARK(stbLoad)->Apply(sizes);
BENCHMARK_MAIN();
