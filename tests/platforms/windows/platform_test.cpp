// The platform's own part of the Windows services: the C runtime's conversion in the ANSI code
// page whichever it is, the handle that reaches SetForegroundWindow, and what happens when
// Windows refuses the foreground.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "own_window.h"

// Windows' functions as the platform calls them, replaced through their import slots (see
// message_box_seam.cpp for the way this works): the two foreground calls record themselves in
// one log, in order, and answer as the test says; GetACP answers the code page the test shows.
namespace {

std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

std::vector<ULONG_PTR>& raisedWindows() {
    static std::vector<ULONG_PTR> windows;
    return windows;
}

BOOL foregroundAnswer = TRUE;

BOOL WINAPI recordForeground(HWND window) {
    raisedWindows().push_back(reinterpret_cast<ULONG_PTR>(window));
    calls().push_back("SetForegroundWindow");
    return foregroundAnswer;
}

std::vector<DWORD>& allowedProcesses() {
    static std::vector<DWORD> processes;
    return processes;
}

BOOL WINAPI recordAllow(DWORD process) {
    allowedProcesses().push_back(process);
    calls().push_back("AllowSetForegroundWindow");
    return TRUE;
}

// 0: the system's own ANSI code page.
UINT codePageShown = 0;

UINT systemCodePage() {
    static const auto real = reinterpret_cast<UINT(WINAPI*)(void)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetACP")));
    return real();
}

UINT WINAPI reportedCodePage(void) {
    return codePageShown != 0 ? codePageShown : systemCodePage();
}

}  // namespace

extern "C" decltype(&recordForeground) __imp_SetForegroundWindow;
decltype(&recordForeground) __imp_SetForegroundWindow = recordForeground;
extern "C" decltype(&recordAllow) __imp_AllowSetForegroundWindow;
decltype(&recordAllow) __imp_AllowSetForegroundWindow = recordAllow;
extern "C" decltype(&reportedCodePage) __imp_GetACP;
decltype(&reportedCodePage) __imp_GetACP = reportedCodePage;

namespace {

const size_t refused = static_cast<size_t>(-1);

// Windows' own conversion in that code page: what the C runtime's must agree with.
std::string windowsConversion(UINT codePage, const wchar_t* text) {
    char bytes[64];
    const int size = WideCharToMultiByte(codePage, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    return size > 0 ? std::string(bytes) : std::string("(failed)");
}

// Shows GetACP's answer as codePage for as long as it lives. Wine keeps its own ANSI code page
// whatever the registry says, so UTF-8 as the ANSI code page (Windows' "Use Unicode UTF-8 for
// worldwide language support") is shown this way.
struct AnsiCodePage {
    explicit AnsiCodePage(UINT codePage) { codePageShown = codePage == systemCodePage() ? 0 : codePage; }
    ~AnsiCodePage() { codePageShown = 0; }
};

// Names in the Western code page (wine's own) and in UTF-8, and the bytes each makes of them.
const struct {
    UINT codePage;
    const wchar_t* wide;
    const char* bytes;
} heldNames[] = {
    {1252, L"plain", "plain"},
    {1252, L"Z\u00FCrich", "Z\xFCrich"},
    {1252, L"\u20ACuro", "\x80uro"},
    {1252, L"\u0152uvre \u2014 na\u00EFve", "\x8Cuvre \x97 na\xEFve"},
    {CP_UTF8, L"plain", "plain"},
    {CP_UTF8, L"Z\u00FCrich", "Z\xC3\xBCrich"},
    {CP_UTF8, L"\u20ACuro", "\xE2\x82\xAC" "uro"},
    {CP_UTF8, L"\u041C\u043E\u0441\u043A\u0432\u0430", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
    {CP_UTF8, L"\U0001F600!", "\xF0\x9F\x98\x80!"},
};

TEST(CodePage, WcstombsConvertsInTheAnsiCodePageLikeWideCharToMultiByte) {
    ASSERT_EQ(GetACP(), 1252u) << "the Western cases need wine's Western code page";
    for (const auto& name : heldNames) {
        SCOPED_TRACE("code page " + std::to_string(name.codePage) + ": " + name.bytes);
        const AnsiCodePage shown(name.codePage);
        EXPECT_EQ(windowsConversion(name.codePage, name.wide), name.bytes);
        char bytes[64];
        const size_t size = wcstombs(bytes, name.wide, sizeof bytes);
        EXPECT_EQ(size, std::string(name.bytes).size());
        if (size != refused && size < sizeof bytes) {
            EXPECT_EQ(std::string(bytes), name.bytes);
        }
        EXPECT_EQ(wcstombs(NULL, name.wide, 0), std::string(name.bytes).size()) << "the length asked for";
    }
}

TEST(CodePage, ANameTheCodePageCannotHoldIsRefusedNotGuessed) {
    const struct {
        UINT codePage;
        const wchar_t* wide;
    } cases[] = {
        {1252, L"\u041C\u043E\u0441\u043A\u0432\u0430"},
        {1252, L"\U0001F600"},
        {CP_UTF8, L"a\xD800" L"b"},  // half of a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const AnsiCodePage shown(c.codePage);
        char bytes[64];
        EXPECT_EQ(wcstombs(bytes, c.wide, sizeof bytes), refused);
        EXPECT_EQ(wcstombs(NULL, c.wide, 0), refused);
    }
}

TEST(CodePage, ABufferTooSmallEndsBetweenCharactersWithTheTerminatorOnlyWhenItFits) {
    const AnsiCodePage shown(CP_UTF8);
    const std::string whole = "Z\xC3\xBCrich";
    // Room in bytes, bytes written, and whether the terminator follows them.
    const struct {
        size_t room;
        size_t written;
        bool terminated;
    } cases[] = {
        {0, 0, false}, {1, 1, false}, {2, 1, false}, {3, 3, false}, {7, 7, false}, {8, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        char bytes[16];
        std::memset(bytes, '#', sizeof bytes);
        EXPECT_EQ(wcstombs(bytes, L"Z\u00FCrich", c.room), c.written);
        EXPECT_EQ(std::string(bytes, c.written), whole.substr(0, c.written));
        EXPECT_EQ(bytes[c.written], c.terminated ? '\0' : '#');
        EXPECT_EQ(bytes[c.written + 1], '#') << "written past the room";
    }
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

// A window of this process that answers the come-forward message as the toolkit's does, with
// the answer it is given; a message-only window, which needs no display.
UINT comeForwardAnswer = 0;
std::vector<WPARAM>& comeForwardRequests() {
    static std::vector<WPARAM> requests;
    return requests;
}

LRESULT CALLBACK answeringProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == comeForwardMessage()) {
        comeForwardRequests().push_back(wParam);
        calls().push_back("come forward");
        return comeForwardAnswer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND answeringWindow() {
    static HWND window = NULL;
    if (window == NULL) {
        WNDCLASSW description = {};
        description.lpfnWndProc = answeringProcedure;
        description.hInstance = GetModuleHandleW(NULL);
        description.lpszClassName = L"Answering";
        RegisterClassW(&description);
        window = CreateWindowExW(0, L"Answering", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                 GetModuleHandleW(NULL), NULL);
    }
    return window;
}

TEST(Foreground, ARefusalIsAnsweredByTheWindowTakingTheForegroundWithTheRightPassedOn) {
    const HWND window = answeringWindow();
    ASSERT_NE(window, static_cast<HWND>(NULL));
    // What Windows says to SetForegroundWindow, what the window answers when asked to come
    // forward itself, whether the owned windows were asked for, and what comes out.
    const struct {
        BOOL windows;
        UINT window;
        bool owned;
        BOOL result;
        std::vector<std::string> calls;
    } cases[] = {
        {TRUE, 1, true, TRUE, {"AllowSetForegroundWindow", "SetForegroundWindow"}},
        {FALSE, 1, true, TRUE, {"AllowSetForegroundWindow", "SetForegroundWindow", "come forward"}},
        {FALSE, 1, false, TRUE, {"AllowSetForegroundWindow", "SetForegroundWindow", "come forward"}},
        {FALSE, 0, true, FALSE, {"AllowSetForegroundWindow", "SetForegroundWindow", "come forward"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Windows ") + (c.windows ? "allows" : "refuses") + ", the window " +
                     (c.window ? "comes" : "is refused too") + (c.owned ? ", with its boxes" : ""));
        calls().clear();
        allowedProcesses().clear();
        raisedWindows().clear();
        comeForwardRequests().clear();
        foregroundAnswer = c.windows;
        comeForwardAnswer = c.window;
        const ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(window) | (c.owned ? 1 : 0);
        EXPECT_EQ(SetForegroundWindow(reinterpret_cast<HWND>(handle)), c.result);
        foregroundAnswer = TRUE;
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(allowedProcesses(), std::vector<DWORD>{GetCurrentProcessId()});
        EXPECT_EQ(raisedWindows(), std::vector<ULONG_PTR>{reinterpret_cast<ULONG_PTR>(window)});
        if (!c.windows) {
            EXPECT_EQ(comeForwardRequests(), std::vector<WPARAM>{c.owned ? 1u : 0u});
        }
    }
}

}  // namespace
