// The entry and the start-up sequence, with the toolkit (tests/support's recorder), the window
// lookup and the scene replaced at link time: the single-instance check, the argument vector and
// the orders among the start-up calls that a toolkit depends on. The real program under a real X server is tested in
// tests/end_to_end.
#include <gtest/gtest.h>

#include <glut_api.h>
#include <windows.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "scene.h"
#include "tga_files.h"
#include "scroll.h"
#include "shell.h"
#include "toolkit_recorder.h"

namespace {

HWND runningWindow = NULL;
std::vector<ULONG_PTR> raised;
bool sceneLoads = true;

void reset() {
    resetToolkitCalls();
    runningWindow = NULL;
    raised.clear();
    sceneLoads = true;
}

}  // namespace

// The stand-ins for the window lookup and the scene; the toolkit's are the recorder's.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    toolkitCalls().log.push_back("FindWindowW " +
                                 std::string(className == std::wstring(L"GLUT|ES") ? "GLUT|ES" : "?") +
                                 (windowName == NULL ? " any title" : " a title"));
    return runningWindow;
}
BOOL SetForegroundWindow(HWND window) {
    raised.push_back(reinterpret_cast<ULONG_PTR>(window));
    return TRUE;
}
bool initScene() {
    toolkitCalls().log.push_back("initScene");
    return sceneLoads;
}
void display() {}
void reshape(int, int) {}
void idle() {}

namespace {

TEST(Shell, AnotherToolkitWindowIsBroughtForwardAndNothingStarts) {
    reset();
    // An X window id may be odd; the handle keeps it clear of the lowest bit.
    runningWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x200003) << 1);
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 0);
    EXPECT_EQ(toolkitCalls().log, (std::vector<std::string>{"FindWindowW GLUT|ES any title"}));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], (static_cast<ULONG_PTR>(0x200003) << 1) | 1);
}

// Where a call stands in the log: -1 when it is not there, or not there once.
int placeOf(const std::vector<std::string>& log, const std::string& call) {
    int place = -1;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] != call) continue;
        if (place >= 0) return -1;
        place = static_cast<int>(i);
    }
    return place;
}

// Each start-up call once, in the orders a toolkit depends on; the callbacks may be installed in
// any order among themselves, as GLUT keeps them apart.
TEST(Shell, StartUpRunsInTheOrdersThatMatter) {
    reset();
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 0);
    const std::vector<std::string>& log = toolkitCalls().log;
    const std::vector<std::string> calls = {
        "FindWindowW GLUT|ES any title", "glutInit", "glutInitDisplayMode 18",
        "glutCreateWindow Ostrel", "initScene", "glutDisplayFunc", "glutReshapeFunc",
        "glutSpecialFunc", "glutIdleFunc", "glutCreateMenu", "glutAddMenuEntry Quit 1",
        "glutAttachMenu 0", "glutMainLoop",
    };
    EXPECT_EQ(log.size(), calls.size()) << "calls beyond the start-up's";
    for (const std::string& call : calls) {
        EXPECT_GE(placeOf(log, call), 0) << call << " not made exactly once";
    }
    const struct {
        const char* before;
        const char* after;
        const char* why;
    } orders[] = {
        {"FindWindowW GLUT|ES any title", "glutInit", "a second start starts no toolkit"},
        {"glutInit", "glutInitDisplayMode 18", "the toolkit is initialised first"},
        {"glutInitDisplayMode 18", "glutCreateWindow Ostrel", "the window gets that display mode"},
        {"glutCreateWindow Ostrel", "initScene", "the scene needs the window's GL context"},
        {"initScene", "glutDisplayFunc", "a scene that fails leaves no callback"},
        {"initScene", "glutReshapeFunc", "a scene that fails leaves no callback"},
        {"initScene", "glutSpecialFunc", "a scene that fails leaves no callback"},
        {"initScene", "glutIdleFunc", "a scene that fails leaves no callback"},
        {"initScene", "glutCreateMenu", "a scene that fails leaves no menu"},
        // The X11 toolkit makes the menu after the first frame only when an idle callback is
        // there to run it from; a menu asked for before the idle callback delays that frame.
        {"glutIdleFunc", "glutCreateMenu", "the menu waits for the first frame"},
        {"glutIdleFunc", "glutAddMenuEntry Quit 1", "the menu waits for the first frame"},
        {"glutIdleFunc", "glutAttachMenu 0", "the menu waits for the first frame"},
        {"glutCreateMenu", "glutAddMenuEntry Quit 1", "the entry goes to the menu made"},
        {"glutAddMenuEntry Quit 1", "glutAttachMenu 0", "the menu is attached with its entry"},
        {"glutDisplayFunc", "glutMainLoop", "the loop's first pass draws"},
        {"glutReshapeFunc", "glutMainLoop", "the first frame is reshaped first"},
        {"glutSpecialFunc", "glutMainLoop", "keys reach the program from the first pass"},
        {"glutAttachMenu 0", "glutMainLoop", "the loop never returns"},
    };
    for (const auto& order : orders) {
        const int before = placeOf(log, order.before), after = placeOf(log, order.after);
        EXPECT_TRUE(before >= 0 && after >= 0 && before < after)
            << order.before << " (at " << before << ") before " << order.after << " (at " << after
            << "): " << order.why;
    }
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(toolkitCalls().display, &display);
    EXPECT_EQ(toolkitCalls().reshape, &reshape);
    EXPECT_EQ(toolkitCalls().special, &specialKey);
    EXPECT_EQ(toolkitCalls().idle, &idle);
    EXPECT_EQ(toolkitCalls().menu, &menuSelect);
}

TEST(Shell, FailedSceneReturnsOneBeforeAnyCallback) {
    reset();
    sceneLoads = false;
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 1);
    EXPECT_EQ(toolkitCalls().log, (std::vector<std::string>{"FindWindowW GLUT|ES any title", "glutInit",
                                               "glutInitDisplayMode 18", "glutCreateWindow Ostrel",
                                               "initScene"}));
}

TEST(Shell, CommandLineBecomesOneArgumentWhole) {
    const struct {
        const wchar_t* line;
        int argc;
        const char* argument;
    } cases[] = {
        {L"", 1, nullptr},
        {L"a b c", 2, "a b c"},
        {L"   ", 2, "   "},
        {L" -display :9 -geometry 10x10 ", 2, " -display :9 -geometry 10x10 "},
        {L"h\u00E9llo w\u00F6rld \u2713 \U0001F426", 2,
         "h\xC3\xA9llo w\xC3\xB6rld \xE2\x9C\x93 \xF0\x9F\x90\xA6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "line of " << std::wcslen(c.line) << " characters: "
                                          << (c.argument != nullptr ? c.argument : "(empty)"));
        reset();
        std::wstring line = c.line;
        EXPECT_EQ(WinMain(NULL, NULL, &line[0], SW_SHOW), 0);
        const std::vector<std::string>& arguments = toolkitCalls().arguments;
        EXPECT_EQ(toolkitCalls().argumentCount, c.argc);
        EXPECT_EQ(arguments.size(), static_cast<size_t>(c.argc));
        if (arguments.size() != static_cast<size_t>(c.argc)) continue;
        EXPECT_EQ(arguments[0], executablePath());
        if (c.argc == 2) {
            EXPECT_EQ(arguments[1], c.argument);
        }
    }
}

TEST(Shell, UpKeyQuits) {
    EXPECT_EXIT(specialKey(GLUT_KEY_UP, 10, 20), ::testing::ExitedWithCode(0), "");
}

TEST(Shell, MenuQuitQuits) {
    EXPECT_EXIT(menuSelect(1), ::testing::ExitedWithCode(0), "");
}

// A callback that changes nothing returns, having called nothing: the child then ends with a
// code of the test's own, which no exit from inside the callback can give.
const int stillRunning = 77;
const int madeCalls = 78;

void afterwards() {
    const ToolkitCalls& calls = toolkitCalls();
    const bool none = calls.log.empty() && calls.swapBuffers == 0 && calls.postRedisplay == 0;
    std::exit(none ? stillRunning : madeCalls);
}

TEST(Shell, OtherKeysChangeNothing) {
    for (int key : {GLUT_KEY_DOWN, GLUT_KEY_LEFT, GLUT_KEY_RIGHT, GLUT_KEY_F1, GLUT_KEY_F2,
                    GLUT_KEY_F3, GLUT_KEY_F4, GLUT_KEY_F5, GLUT_KEY_F12, GLUT_KEY_PAGE_UP,
                    GLUT_KEY_PAGE_DOWN, GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT, 0, 27,
                    int('a')}) {
        SCOPED_TRACE(::testing::Message() << "key " << key);
        reset();
        EXPECT_EXIT((specialKey(key, 0, 0), afterwards()), ::testing::ExitedWithCode(stillRunning), "");
    }
}

TEST(Shell, OtherMenuValuesChangeNothing) {
    for (int value : {0, 2, -1, 101, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "menu value " << value);
        reset();
        EXPECT_EXIT((menuSelect(value), afterwards()), ::testing::ExitedWithCode(stillRunning), "");
    }
}

}  // namespace
