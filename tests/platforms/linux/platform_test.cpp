// The stand-ins for the device's OS services: the module path, the C runtime's fopen, the UTF-8
// code page that the C runtime's conversions must agree with, and the command line the entry
// builds; the module path and fopen also where /proc is not mounted.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "tga_files.h"
#include "utf8.h"

extern "C" FILE* __real_fopen(const char* path, const char* mode);

namespace {

TEST(ModulePath, IsTheRunningExecutableAndRoundTripsThroughWcstombs) {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(path[length], L'\0');
    EXPECT_EQ(path[0], L'/');
    char bytes[MAX_PATH];
    const size_t converted = wcstombs(bytes, path, sizeof bytes);
    ASSERT_NE(converted, static_cast<size_t>(-1));
    EXPECT_EQ(std::string(bytes, converted), executablePath());
}

TEST(ModulePath, TruncatesLikeTheDevice) {
    WCHAR whole[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, whole, MAX_PATH);
    ASSERT_GT(length, 4u);
    WCHAR small[4];
    EXPECT_EQ(GetModuleFileNameW(NULL, small, 4), 4u);
    EXPECT_EQ(std::wstring(small), std::wstring(whole, 3));
    WCHAR exact[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(NULL, exact, length), length) << "no room for the terminator";
    EXPECT_EQ(GetModuleFileNameW(NULL, exact, length + 1), length);
}

TEST(ModulePath, OtherModulesAreUnknown) {
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(8), path, MAX_PATH), 0u);
}

TEST(Utf8, RoundTripsAndRefusesMalformedBytes) {
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6 a";
    std::wstring wide;
    ASSERT_TRUE(decodeUtf8(text.data(), text.size(), &wide));
    EXPECT_EQ(wide, L"caf\u00E9 \u20AC \U0001F426 a");
    std::string back;
    ASSERT_TRUE(encodeUtf8(wide.data(), wide.size(), &back));
    EXPECT_EQ(back, text);
    char viaRuntime[64];
    WCHAR modulePath[MAX_PATH];
    GetModuleFileNameW(NULL, modulePath, MAX_PATH);  // sets the conversions to UTF-8, as in the program
    EXPECT_EQ(wcstombs(viaRuntime, wide.c_str(), sizeof viaRuntime), text.size());

    const char* const malformed[] = {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80", "\xFF", "ab\xE2\x82"};
    for (const char* bytes : malformed) {
        EXPECT_FALSE(decodeUtf8(bytes, std::char_traits<char>::length(bytes), &wide)) << bytes;
    }
    const wchar_t surrogate[] = {0xD800, 0};
    EXPECT_FALSE(encodeUtf8(surrogate, 1, &back));
}

TEST(CodePage, WideCharToMultiByteMeasuresConvertsAndRefuses) {
    // text, length (-1: with the terminator), buffer size given, result, bytes written
    const struct {
        const wchar_t* text;
        int length;
        int size;
        int result;
        std::string bytes;
    } cases[] = {
        {L"abc", -1, 0, 4, ""},
        {L"abc", -1, 4, 4, std::string("abc", 4)},
        {L"abc", -1, 3, 0, ""},
        {L"abc", 3, 3, 3, "abc"},
        {L"", -1, 1, 1, std::string("", 1)},
        {L"h\u00E9 \U0001F426", -1, 0, 9, ""},
        {L"h\u00E9 \U0001F426", -1, 9, 9, std::string("h\xC3\xA9 \xF0\x9F\x90\xA6", 9)},
        {L"h\u00E9 \U0001F426", -1, 8, 0, ""},
        {L"h\u00E9", 2, 2, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << ", size " << c.size
                                          << ", text of " << std::wcslen(c.text) << " characters");
        // Room beyond the size given, so that a write past it shows instead of faulting.
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        BOOL usedDefault = TRUE;
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.text, c.length, c.size > 0 ? buffer : NULL,
                                      c.size, NULL, &usedDefault),
                  c.result);
        EXPECT_EQ(usedDefault, FALSE) << "UTF-8 has every character";
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes);
        EXPECT_EQ(std::string(buffer + c.bytes.size(), sizeof buffer - c.bytes.size()),
                  std::string(sizeof buffer - c.bytes.size(), 'x'))
            << "written past what it returned";
    }
    const wchar_t surrogate[] = {0xD800, 0};
    char buffer[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, surrogate, -1, buffer, sizeof buffer, NULL, NULL), 0);
}

TEST(CommandLine, ArgumentsJoinedBySingleSpaces) {
    // arguments after the program's name, the command line
    const struct {
        std::vector<std::string> arguments;
        std::wstring line;
    } cases[] = {
        {{}, L""},
        {{""}, L""},
        {{"a"}, L"a"},
        {{"a", "b c", "d"}, L"a b c d"},
        {{"", "x", ""}, L" x "},
        {{"  "}, L"  "},
        {{"h\xC3\xA9llo", "w\xC3\xB6rld \xF0\x9F\x90\xA6"}, L"h\u00E9llo w\u00F6rld \U0001F426"},
        {{"caf\xE9", "ok"}, L"caf\uFFFD ok"},
        {{"\xC3\xA9\xFF", "\xC3\xA9"}, L"\uFFFD\uFFFD\uFFFD \u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.arguments.size() << " arguments");
        std::vector<std::string> words = {"/path/to/ostrel"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        EXPECT_EQ(commandLine(static_cast<int>(words.size()), argv.data()), c.line);
    }
}

// --- fopen ------------------------------------------------------------------------------------

// What a name stands for before it is opened.
enum class There { nothing, file, fifo, directory };

// What one open does, from the C standard's and glibc's meaning of each mode: whether it opens
// (errno otherwise), what reading from the start gives ("-": the stream cannot be read), whether
// the stream is wide (",ccs="), whether its descriptor closes on exec ("e"), and the file's bytes
// after "new" is written at its start and the stream closed.
struct ModeCase {
    const char* mode;
    There there;
    int error;
    const char* read;
    bool wide;
    bool closeOnExec;
    const char* after;
    bool needsProc;  // made by glibc's fopen alone
};

const char oldContent[] = "old content";

// mode, what is there, errno, read, wide, close on exec, bytes after, needs /proc
const ModeCase modeCases[] = {
    {"r", There::file, 0, "old content", false, false, "old content", false},
    {"rb", There::file, 0, "old content", false, false, "old content", false},
    {"r", There::nothing, ENOENT, nullptr, false, false, nullptr, false},
    {"r+", There::file, 0, "old content", false, false, "new content", false},
    {"rb+", There::file, 0, "old content", false, false, "new content", false},
    {"r+b", There::file, 0, "old content", false, false, "new content", false},
    {"w", There::file, 0, "-", false, false, "new", false},
    {"w", There::nothing, 0, "-", false, false, "new", false},
    {"wb", There::file, 0, "-", false, false, "new", false},
    {"w+", There::file, 0, "", false, false, "new", false},
    {"a", There::file, 0, "-", false, false, "old contentnew", false},
    {"a", There::nothing, 0, "-", false, false, "new", false},
    {"ab", There::file, 0, "-", false, false, "old contentnew", false},
    {"a+", There::file, 0, "old content", false, false, "old contentnew", false},
    {"wx", There::file, EEXIST, nullptr, false, false, "old content", false},
    {"wx", There::nothing, 0, "-", false, false, "new", false},
    {"w+x", There::nothing, 0, "", false, false, "new", false},
    {"re", There::file, 0, "old content", false, true, "old content", false},
    {"rbe", There::file, 0, "old content", false, true, "old content", false},
    {"we", There::nothing, 0, "-", false, true, "new", false},
    {"rm", There::file, 0, "old content", false, false, "old content", false},
    {"rc", There::file, 0, "old content", false, false, "old content", false},
    {"r+bce", There::file, 0, "old content", false, true, "new content", false},
    {"r,ccs=UTF-8", There::file, 0, "old content", true, false, "old content", true},
    {"a,ccs=UTF-8", There::file, 0, "-", true, false, "old contentnew", true},
    {"", There::file, EINVAL, nullptr, false, false, "old content", false},
    {"q", There::file, EINVAL, nullptr, false, false, "old content", false},
    {"+r", There::file, EINVAL, nullptr, false, false, "old content", false},
    {"r", There::fifo, ENXIO, nullptr, false, false, nullptr, false},
    {"w", There::fifo, ENXIO, nullptr, false, false, nullptr, false},
    {"r", There::directory, EISDIR, nullptr, false, false, nullptr, false},
    {"a", There::directory, EISDIR, nullptr, false, false, nullptr, false},
};

std::string readAll(const std::string& path) {
    FILE* in = __real_fopen(path.c_str(), "rb");
    if (in == nullptr) return "(cannot be read back)";
    std::string bytes;
    char buffer[64];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    fclose(in);
    return bytes;
}

// Runs every case in the folder; what went otherwise, one line each, empty when all went as
// they should. withoutProc: /proc is not mounted, and what only glibc's fopen can make fails.
std::string runModeCases(const std::string& folder, bool withoutProc) {
    std::string failures;
    int serial = 0;
    for (const ModeCase& c : modeCases) {
        const std::string path = folder + "/case" + std::to_string(++serial);
        const std::string what = std::string("\"") + c.mode + "\" on " +
                                 (c.there == There::nothing ? "nothing"
                                  : c.there == There::file  ? "a file"
                                  : c.there == There::fifo  ? "a FIFO"
                                                            : "a directory") +
                                 ": ";
        const auto fail = [&](const std::string& expected, const std::string& observed) {
            failures += what + "expected " + expected + ", observed " + observed + "\n";
        };
        if (c.there == There::file) {
            writeFile(path, std::vector<uint8_t>(oldContent, oldContent + sizeof oldContent - 1));
        } else if (c.there == There::fifo && !makeNotAFile(path, NotAFile::fifo)) {
            fail("a FIFO", "none made");
            continue;
        } else if (c.there == There::directory && !makeNotAFile(path, NotAFile::directory)) {
            fail("a directory", "none made");
            continue;
        }
        const int expectedError = withoutProc && c.needsProc ? EINVAL : c.error;
        errno = 0;
        FILE* stream = fopen(path.c_str(), c.mode);
        const int error = errno;
        if (stream == nullptr || expectedError != 0) {
            if (stream != nullptr) fclose(stream);
            if (stream != nullptr || error != expectedError) {
                fail(expectedError == 0 ? "it opens" : std::string("errno ") + strerror(expectedError),
                     stream != nullptr ? "it opens" : std::string("errno ") + strerror(error));
            }
        } else {
            const int flags = fcntl(fileno(stream), F_GETFD);
            if (((flags & FD_CLOEXEC) != 0) != c.closeOnExec) {
                fail(c.closeOnExec ? "close on exec" : "kept on exec", flags < 0 ? "no descriptor" : "the other");
            }
            if ((fwide(stream, 0) > 0) != c.wide) fail(c.wide ? "a wide stream" : "a byte stream", "the other");
            std::string read;
            if (c.wide) {
                wint_t character;
                while ((character = fgetwc(stream)) != WEOF) read += static_cast<char>(character);
            } else {
                char buffer[64];
                size_t got;
                while ((got = fread(buffer, 1, sizeof buffer, stream)) > 0) read.append(buffer, got);
            }
            if (ferror(stream)) read = "-";
            if (read != c.read) fail(std::string("\"") + c.read + "\" read", "\"" + read + "\"");
            clearerr(stream);
            fseek(stream, 0, SEEK_SET);
            if (c.wide) {
                fputws(L"new", stream);
            } else {
                fputs("new", stream);
            }
            fclose(stream);
        }
        // A file that was not opened is as it was.
        const char* expectedAfter = expectedError != c.error ? oldContent : c.after;
        if (expectedAfter != nullptr) {
            const std::string after = readAll(path);
            if (after != expectedAfter) {
                fail(std::string("\"") + expectedAfter + "\" in the file", "\"" + after + "\"");
            }
        }
    }
    return failures;
}

// A temporary folder of the test's own, gone with the object.
struct TemporaryFolder {
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-fopen-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr) path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

TEST(Fopen, EveryModeMeansWhatTheCRuntimeSaysAndOnlyFilesOpen) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(runModeCases(folder.path, false), "");
}

// --- Without /proc --------------------------------------------------------------------------

bool writeText(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool whole = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(file) == 0 && whole;
}

// In this process: a mount namespace of its own without /proc. Root takes /proc away there, once
// its mount is private to that namespace (the root of a plain chroot, as pbuilder and schroot
// make them, is not a mount point, and so cannot be made private itself). A user other than root
// becomes root of a user namespace of its own, whose copies of the mounts pass nothing back and
// cannot be taken away one by one, and lays an empty file system over /proc (a chroot allows no
// user namespace). Returns what went wrong, empty when it is done.
std::string hideProc() {
    const uid_t user = geteuid();
    const gid_t group = getegid();
    if (user == 0) {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + strerror(errno);
        struct stat root, proc;
        if (stat("/", &root) != 0 || stat("/proc", &proc) != 0) return std::string("stat: ") + strerror(errno);
        // /proc on a file system of its own: mounted, to be taken away.
        if (root.st_dev != proc.st_dev &&
            (mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             umount2("/proc", MNT_DETACH) != 0)) {
            return std::string("taking /proc away: ") + strerror(errno);
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + strerror(errno);
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(group) + " 1")) {
            return std::string("mapping the user: ") + strerror(errno);
        }
        if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return std::string("mount: ") + strerror(errno);
    }
    struct stat status;
    if (lstat("/proc/self", &status) == 0) return "/proc is still there";
    return "";
}

// The module path and fopen where /proc is not mounted: the path is the same, and every mode
// means what it means with /proc, but for ",ccs=". Run in a child process, which hides /proc
// from itself alone and reports through a pipe.
TEST(WithoutProc, ModulePathAndFopenWork) {
    WCHAR expected[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(NULL, expected, MAX_PATH), 0u);
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0) << strerror(errno);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << strerror(errno);
    if (child == 0) {
        close(report[0]);
        std::string failures = hideProc();
        if (failures.empty()) {
            WCHAR path[MAX_PATH];
            if (GetModuleFileNameW(NULL, path, MAX_PATH) == 0 || std::wstring(path) != expected) {
                failures += "the module path differs from the one read through /proc\n";
            }
            failures += runModeCases(folder.path, true);
        }
        const ssize_t written = write(report[1], failures.data(), failures.size());
        _exit(written == static_cast<ssize_t>(failures.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string failures;
    char buffer[256];
    ssize_t got;
    while ((got = read(report[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        failures.append(buffer, static_cast<size_t>(got));
    }
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) != child) {
        ASSERT_EQ(errno, EINTR) << strerror(errno);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(failures, "");
}

}  // namespace
