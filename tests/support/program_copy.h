// A program folder of the test's own: a copy of the built program with the images beside it.
#ifndef OSTREL_TESTS_PROGRAM_COPY_H
#define OSTREL_TESTS_PROGRAM_COPY_H

#include <optional>
#include <string>

#include "tga_files.h"

// A folder under a fresh temporary one, holding a copy of the built program (or of builtProgram,
// under its own file name) and of the Wayland toolkit's module (wayland/) where the build has
// one; the whole temporary folder goes with the object. Throws
// std::filesystem::filesystem_error when the folder or the copy cannot be made.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& folderName = "ostrel");
    ProgramFolder(const std::string& folderName, const std::string& builtProgram);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Writes the images beside the program; an absent picture leaves its file out.
    void placeImages(const std::optional<Picture>& base, const std::optional<Picture>& overlay);
    const std::string& path() const { return path_; }
    const std::string& program() const { return program_; }

private:
    std::string root_;
    std::string path_;
    std::string program_;
};

#endif
