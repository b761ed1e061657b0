// The leak check with the sanitizer settings every test runs with, where a loaded library's
// thread-local block lies where the sanitizer runtime misreads it (as Mesa's driver's did on
// some machines): the check runs to the end and reports what was dropped, and only that.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

extern char** environ;

namespace {

// The test's own environment, sanitizer settings and all, unchanged.
std::vector<std::string> ownEnvironment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    return environment;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(LeakCheck, ReportsTheDroppedBlockBesideAMisreadThreadLocalBlock) {
    std::string path =
        (std::filesystem::temp_directory_path() / "ostrel-leak-check-XXXXXX").string();
    const int output = mkostemp(&path[0], O_CLOEXEC);
    ASSERT_GE(output, 0) << "mkostemp failed";
    std::optional<int> code;
    {
        Child program({OSTREL_LEAK_CHECK_PROGRAM, OSTREL_THREAD_LOCAL_LIBRARY}, ownEnvironment(),
                      output);
        EXPECT_EQ(close(output), 0);
        code = program.waitExit(120);
    }
    const std::string text = readText(path);
    EXPECT_TRUE(std::filesystem::remove(path));
    ASSERT_TRUE(code) << "still running after 120 s:\n" << text;
    ASSERT_NE(text.find(", 16 bytes past a page"), std::string::npos)
        << "the thread-local block never came out where it is misread:\n" << text;
    EXPECT_EQ(text.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << text;
    EXPECT_NE(text.find("in dropBlock"), std::string::npos) << text;
    EXPECT_NE(text.find("40 byte(s) leaked in 1 allocation(s)"), std::string::npos) << text;
    EXPECT_NE(*code, 0) << text;
}
