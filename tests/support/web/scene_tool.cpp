// What the browser tests ask of the shared support library, as a command, so that the pictures
// they check are judged by the same reference as every other platform's and the files they serve
// are written by the same TGA writer:
//   scene_tool fixtures DIR          writes the frame fixtures, vurn.tga and rockchecker.tga
//   scene_tool wrong-type FILE       writes a colour-mapped TGA, which the loader refuses
//   scene_tool large FILE W H        writes a 24-bit TGA of W x H pixels that the loader reads
//   scene_tool compare FILE W H STEP compares a screenshot (W x H RGBA bytes, top row first) with
//                                    the reference after STEP steps of the scroll
// compare prints each probe that is off as "(x, y): expected r g b, observed r g b" and exits 1
// when any is; every usage error exits 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "scroll_cycle.h"
#include "tga_files.h"

namespace {

int usage(const char* why) {
    std::cerr << "scene_tool: " << why << "\n"
              << "usage: scene_tool fixtures DIR | wrong-type FILE | large FILE W H | compare FILE W H STEP\n";
    return 2;
}

int number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 32767) {
        throw std::invalid_argument(std::string("not a number from 0 to 32767: ") + text);
    }
    return static_cast<int>(value);
}

int compare(const std::string& file, int width, int height, int step) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (shot.size() != rowBytes * static_cast<size_t>(height)) {
        std::cerr << "scene_tool: " << file << " holds " << shot.size() << " bytes, not " << width
                  << " x " << height << " x 4\n";
        return 1;
    }
    // The reference counts rows from the bottom, as GL does.
    std::vector<uint8_t> frame(shot.size());
    for (int y = 0; y < height; ++y) {
        std::copy(shot.begin() + static_cast<long>((height - 1 - y) * rowBytes),
                  shot.begin() + static_cast<long>((height - y) * rowBytes),
                  frame.begin() + static_cast<long>(y * rowBytes));
    }
    const double offset = scrollCycle()[static_cast<size_t>(step) % scrollCycle().size()];
    const std::string failures =
        compareFrame(frame, frameBase(), frameOverlay(), offset, width, height);
    if (failures.empty()) return 0;
    std::cout << "frame " << width << " x " << height << " after " << step << " steps (offset "
              << offset << "):\n" << failures;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "fixtures" && argc == 3) {
            const std::string folder = std::string(argv[2]) + "/";
            writeFile(folder + "vurn.tga", encodeTga(frameBase()));
            writeFile(folder + "rockchecker.tga", encodeTga(frameOverlay()));
            return 0;
        }
        if (command == "wrong-type" && argc == 3) {
            writeFile(argv[2], tgaHeader(1, 4, 4, 24, 1));
            return 0;
        }
        if (command == "large" && argc == 5) {
            const int width = number(argv[3]), height = number(argv[4]);
            std::vector<uint8_t> bytes = tgaHeader(width, height, 24, TgaLayout());
            bytes.resize(bytes.size() + static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0x80);
            writeFile(argv[2], bytes);
            return 0;
        }
        if (command == "compare" && argc == 6) {
            return compare(argv[2], number(argv[3]), number(argv[4]), number(argv[5]));
        }
        return usage("unknown command or wrong number of arguments");
    } catch (const std::invalid_argument& bad) {
        return usage(bad.what());
    } catch (const std::exception& failure) {
        std::cerr << "scene_tool: " << failure.what() << "\n";
        return 1;
    }
}
