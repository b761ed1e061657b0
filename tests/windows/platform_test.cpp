// The platform's own part of the Windows services: the C runtime's conversions in the user's
// ANSI code page once the entry has set it up, and the window handle that reaches
// SetForegroundWindow.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "code_page.h"

namespace {

// Handles as SetForegroundWindow receives them, through its import slot (see
// message_box_seam.cpp for the way this works).
std::vector<ULONG_PTR>& raisedWindows() {
    static std::vector<ULONG_PTR> windows;
    return windows;
}

BOOL WINAPI recordForeground(HWND window) {
    raisedWindows().push_back(reinterpret_cast<ULONG_PTR>(window));
    return TRUE;
}

}  // namespace

extern "C" decltype(&recordForeground) __imp_SetForegroundWindow;
decltype(&recordForeground) __imp_SetForegroundWindow = recordForeground;

namespace {

std::string ansi(const wchar_t* text, BOOL* lossy) {
    char bytes[64];
    *lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, NULL, lossy);
    return size > 0 ? std::string(bytes) : std::string("(failed)");
}

// Names that the Western code page holds, and what it makes of them.
const struct {
    const wchar_t* wide;
    const char* bytes;
} heldNames[] = {
    {L"plain", "plain"},
    {L"Z\u00FCrich", "Z\xFCrich"},
    {L"\u20ACuro", "\x80uro"},
    {L"\u0152uvre \u2014 na\u00EFve", "\x8Cuvre \x97 na\xEFve"},
};

TEST(CodePage, WcstombsConvertsInTheAnsiCodePageLikeWideCharToMultiByte) {
    ASSERT_EQ(GetACP(), 1252u) << "the cases are for the Western code page";
    useAnsiCodePage();
    for (const auto& name : heldNames) {
        SCOPED_TRACE(name.bytes);
        char bytes[64];
        const size_t size = wcstombs(bytes, name.wide, sizeof bytes);
        EXPECT_NE(size, static_cast<size_t>(-1));
        if (size != static_cast<size_t>(-1)) {
            EXPECT_EQ(std::string(bytes, size), name.bytes);
        }
        BOOL lossy;
        EXPECT_EQ(ansi(name.wide, &lossy), name.bytes);
        EXPECT_FALSE(lossy);
    }
}

TEST(CodePage, ANameTheCodePageCannotHoldIsRefusedNotGuessed) {
    useAnsiCodePage();
    const wchar_t cyrillic[] = L"\u041C\u043E\u0441\u043A\u0432\u0430";
    char bytes[64];
    EXPECT_EQ(wcstombs(bytes, cyrillic, sizeof bytes), static_cast<size_t>(-1));
    BOOL lossy;
    ansi(cyrillic, &lossy);
    EXPECT_TRUE(lossy);
}

TEST(Foreground, TheHandleReachesWindowsWithItsLowBitClear) {
    const struct {
        ULONG_PTR asked;
        ULONG_PTR raised;
    } cases[] = {
        {0x10235, 0x10234},
        {0x10234, 0x10234},
        {0x7FFF0001, 0x7FFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        raisedWindows().clear();
        // Spelled as the program's own code spells it.
        SetForegroundWindow(reinterpret_cast<HWND>(c.asked));
        ASSERT_EQ(raisedWindows().size(), 1u);
        EXPECT_EQ(raisedWindows()[0], c.raised);
    }
}

}  // namespace
