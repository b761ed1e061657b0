// Program folders for the tests that run the built program.
#include "program_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef OSTREL_PROGRAM
#error "OSTREL_PROGRAM names the built program"
#endif

namespace fs = std::filesystem;

// Delegates with the path fixed at build time.
ProgramFolder::ProgramFolder(const std::string& folderName)
    : ProgramFolder(folderName, OSTREL_PROGRAM) {}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    // mkdtemp fills in the six X in place, so the pattern must be a writable string. The default
    // prefix gives ostrel-test-XXXXXX.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    // Set only on success: a constructor that throws runs no destructor, so there is no path to
    // remove then.
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code error;
    fs::remove_all(path_, error);
    if (error) std::fprintf(stderr, "cannot remove %s: %s\n", path_.c_str(), error.message().c_str());
}

// root_ is declared first, so its path exists here, and it removes the folder if a later copy
// throws.
ProgramFolder::ProgramFolder(const std::string& folderName, const std::string& builtProgram)
    : path_(root_.path() + "/" + folderName),
      program_(path_ + "/" + fs::path(builtProgram).filename().string()) {
    fs::create_directory(path_);
    fs::copy_file(builtProgram, program_);
    // The Wayland and KMS toolkits are modules the program loads from its own folder.
    for (const char* module : {"wayland/ostrel-wayland.so", "kms/ostrel-kms.so"}) {
        const fs::path toolkit = fs::path(builtProgram).parent_path() / module;
        if (!fs::exists(toolkit)) continue;
        // copy_file makes no folders, so wayland/ or kms/ must exist first.
        fs::create_directories(fs::path(path_ + "/" + module).parent_path());
        fs::copy_file(toolkit, path_ + "/" + module);
    }
    // Replaces the copied mode with 0755.
    fs::permissions(program(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
}

void ProgramFolder::placeImages(const std::optional<Picture>& base,
                                const std::optional<Picture>& overlay) {
    // Written as TGA with encodeTga's default layout.
    if (base) writeFile(path_ + "/vurn.tga", encodeTga(*base));
    if (overlay) writeFile(path_ + "/rockchecker.tga", encodeTga(*overlay));
}
