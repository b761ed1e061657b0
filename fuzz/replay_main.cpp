// Replays fuzzer inputs without libFuzzer: every file in the folders named on the command line
// goes through the fuzz target once.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Each argument is a folder whose entries are read whole into memory, 4096 bytes at a time, and
// handed one by one to the fuzz target within this single process, in whatever order readdir
// gives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        DIR* folder = opendir(argv[i]);
        if (folder == nullptr) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "README.md") continue;
            const std::string path = std::string(argv[i]) + "/" + name;
            FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr) continue;
            std::vector<uint8_t> bytes;
            uint8_t chunk[4096];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
            std::fclose(file);
            // An empty file still counts as an input, with size 0 and a data pointer that may be
            // null.
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
        closedir(folder);
    }
    std::printf("replayed %d inputs\n", replayed);
    // Fails when nothing was replayed, so an empty folder or a missing argument can't pass for a
    // good run.
    return replayed > 0 ? 0 : 1;
}
