// A program folder of the test's own: a copy of the built program with the images beside it.
#ifndef OSTREL_TESTS_PROGRAM_COPY_H
#define OSTREL_TESTS_PROGRAM_COPY_H

#include <optional>
#include <string>

#include "tga_files.h"

// A fresh temporary folder, readable by its owner alone, that goes with the object with all it
// holds. Throws std::system_error when it cannot be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "ostrel-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A folder under a fresh temporary one, holding a copy of the built program (or of builtProgram,
// under its own file name) and of the Wayland and KMS toolkits' modules (wayland/, kms/) where
// the build has them; the whole temporary folder goes with the object. Throws std::system_error or
// std::filesystem::filesystem_error when the folder or the copy cannot be made.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& folderName = "ostrel");
    ProgramFolder(const std::string& folderName, const std::string& builtProgram);
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Writes the images beside the program; an absent picture leaves its file out.
    void placeImages(const std::optional<Picture>& base, const std::optional<Picture>& overlay);
    const std::string& path() const { return path_; }
    const std::string& program() const { return program_; }

private:
    TemporaryFolder root_;
    std::string path_;
    std::string program_;
};

#endif
