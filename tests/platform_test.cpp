// The stand-ins for the device's OS services: the module path, the UTF-8 code page that the
// C runtime's conversions must agree with, and the command line the entry builds.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "tga_files.h"
#include "utf8.h"

namespace {

// The path is converted by the C runtime, not by encodeUtf8, so GetModuleFileNameW has to run
// first: it also sets the conversions to UTF-8, without which a path outside ASCII could make
// wcstombs fail.
TEST(ModulePath, IsTheRunningExecutableAndRoundTripsThroughWcstombs) {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(path[length], L'\0');
    EXPECT_EQ(path[0], L'/');
    char bytes[MAX_PATH];
    const size_t converted = wcstombs(bytes, path, sizeof bytes);
    // A failed conversion returns the largest size_t, which the next line would use as a string
    // length, so the test stops here.
    ASSERT_NE(converted, static_cast<size_t>(-1));
    EXPECT_EQ(std::string(bytes, converted), executablePath());
}

// A buffer that is too small gets size - 1 characters and a terminator, and the result is the size
// given: 4 places hold three characters and return 4.
TEST(ModulePath, TruncatesLikeTheDevice) {
    WCHAR whole[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, whole, MAX_PATH);
    ASSERT_GT(length, 4u);
    WCHAR small[4];
    EXPECT_EQ(GetModuleFileNameW(NULL, small, 4), 4u);
    EXPECT_EQ(std::wstring(small), std::wstring(whole, 3));
    WCHAR exact[MAX_PATH];
    // Both calls return the same number, so a result is known to be cut short only by comparing it
    // with the size passed in.
    EXPECT_EQ(GetModuleFileNameW(NULL, exact, length), length) << "no room for the terminator";
    EXPECT_EQ(GetModuleFileNameW(NULL, exact, length + 1), length);
}

TEST(ModulePath, OtherModulesAreUnknown) {
    WCHAR path[MAX_PATH];
    // NULL asks for the running program. The handle 8 is an arbitrary value other than NULL, and 0
    // is the failure result.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(8), path, MAX_PATH), 0u);
}

TEST(Utf8, RoundTripsAndRefusesMalformedBytes) {
    // Holds sequences of one, two, three and four bytes: 16 bytes that decode to 10 characters,
    // each one wchar_t.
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

    // In order: a continuation byte alone, a lead byte alone, '/' overlong in two and in three
    // bytes, the surrogate U+D800, U+110000 just past the last code point, a byte UTF-8 never
    // uses, and good text ending in a cut sequence.
    const char* const malformed[] = {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80", "\xFF", "ab\xE2\x82"};
    for (const char* bytes : malformed) {
        EXPECT_FALSE(decodeUtf8(bytes, std::char_traits<char>::length(bytes), &wide)) << bytes;
    }
    const wchar_t surrogate[] = {0xD800, 0};
    EXPECT_FALSE(encodeUtf8(surrogate, 1, &back));
}

// Size 0 only measures. A length of -1 counts the terminator, so "abc" needs 4 bytes, while an
// explicit length of 3 adds none. In the last case two characters need 3 bytes and 2 are given, so
// the result is 0.
TEST(CodePage, WideCharToMultiByteMeasuresConvertsAndRefuses) {
    // text, length (-1: with the terminator), buffer size given, result, bytes written
    const struct {
        const wchar_t* text;
        int length;
        int size;
        int result;
        // A std::string built with an explicit length, so that the terminator counts among the
        // expected bytes.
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
        // Starts as TRUE so that the call has to clear it itself.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.text, c.length, c.size > 0 ? buffer : NULL,
                                      c.size, NULL, &usedDefault),
                  c.result);
        EXPECT_EQ(usedDefault, FALSE) << "UTF-8 has every character";
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes);
        // A refused or measuring call expects no bytes, so here all 32 must still be 'x': not even
        // a partial conversion may be left behind.
        EXPECT_EQ(std::string(buffer + c.bytes.size(), sizeof buffer - c.bytes.size()),
                  std::string(sizeof buffer - c.bytes.size(), 'x'))
            << "written past what it returned";
    }
    const wchar_t surrogate[] = {0xD800, 0};
    char buffer[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, surrogate, -1, buffer, sizeof buffer, NULL, NULL), 0);
}

// Nothing is quoted, so "b c" merges into the line, and empty arguments still get their
// separators: "", "x", "" gives " x ". One malformed byte turns every byte outside ASCII in that
// argument into U+FFFD, even the valid pair C3 A9, while the next argument decodes normally.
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
        // The pointers refer into the strings of words, so words must be complete before this loop
        // and stay unchanged until the call.
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        EXPECT_EQ(commandLine(static_cast<int>(words.size()), argv.data()), c.line);
    }
}

}  // namespace
