// The stand-ins for the device's OS services: the module path, and the UTF-8 code page that the
// C runtime's conversions must agree with.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "tga_files.h"
#include "utf8.h"
#include "utf8_locale.h"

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
    useUtf8Multibyte();  // as the module path's first call does
    EXPECT_EQ(wcstombs(viaRuntime, wide.c_str(), sizeof viaRuntime), text.size());

    const char* const malformed[] = {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80", "\xFF", "ab\xE2\x82"};
    for (const char* bytes : malformed) {
        EXPECT_FALSE(decodeUtf8(bytes, std::char_traits<char>::length(bytes), &wide)) << bytes;
    }
    const wchar_t surrogate[] = {0xD800, 0};
    EXPECT_FALSE(encodeUtf8(surrogate, 1, &back));
}

}  // namespace
