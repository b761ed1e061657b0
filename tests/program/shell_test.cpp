// The entry and the start-up sequence, with the toolkit, the window lookup and the scene replaced
// at link time by recorders: the single-instance check, the argument vector and the exact order
// of the start-up calls. The real program under a real X server is tested in program_test.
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

namespace {

std::vector<std::string> calls;
std::vector<std::string> arguments;
int argumentCount = -1;
HWND runningWindow = NULL;
std::vector<ULONG_PTR> raised;
bool sceneLoads = true;

void (*displayCallback)(void);
void (*reshapeCallback)(int, int);
void (*specialCallback)(int, int, int);
void (*idleCallback)(void);
void (*menuCallback)(int);

void reset() {
    calls.clear();
    arguments.clear();
    argumentCount = -1;
    runningWindow = NULL;
    raised.clear();
    sceneLoads = true;
}

}  // namespace

// The stand-ins.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    calls.push_back("FindWindowW " + std::string(className == std::wstring(L"GLUT|ES") ? "GLUT|ES" : "?") +
                    (windowName == NULL ? " any title" : " a title"));
    return runningWindow;
}
BOOL SetForegroundWindow(HWND window) {
    raised.push_back(reinterpret_cast<ULONG_PTR>(window));
    return TRUE;
}
bool initScene() {
    calls.push_back("initScene");
    return sceneLoads;
}
void display() {}
void reshape(int, int) {}
void idle() {}

extern "C" {
void glutInit(int* argc, char** argv) {
    calls.push_back("glutInit");
    argumentCount = *argc;
    for (int i = 0; i < *argc; ++i) arguments.push_back(argv[i]);
}
void glutInitDisplayMode(unsigned int mode) { calls.push_back("glutInitDisplayMode " + std::to_string(mode)); }
int glutCreateWindow(const char* title) {
    calls.push_back(std::string("glutCreateWindow ") + title);
    return 1;
}
void glutDisplayFunc(void (*callback)(void)) {
    calls.push_back("glutDisplayFunc");
    displayCallback = callback;
}
void glutReshapeFunc(void (*callback)(int, int)) {
    calls.push_back("glutReshapeFunc");
    reshapeCallback = callback;
}
void glutSpecialFunc(void (*callback)(int, int, int)) {
    calls.push_back("glutSpecialFunc");
    specialCallback = callback;
}
void glutIdleFunc(void (*callback)(void)) {
    calls.push_back("glutIdleFunc");
    idleCallback = callback;
}
int glutCreateMenu(void (*callback)(int)) {
    calls.push_back("glutCreateMenu");
    menuCallback = callback;
    return 1;
}
void glutAddMenuEntry(const char* label, int value) {
    calls.push_back(std::string("glutAddMenuEntry ") + label + " " + std::to_string(value));
}
void glutAttachMenu(int button) { calls.push_back("glutAttachMenu " + std::to_string(button)); }
void glutMainLoop(void) { calls.push_back("glutMainLoop"); }
}

namespace {

TEST(Shell, AnotherToolkitWindowIsBroughtForwardAndNothingStarts) {
    reset();
    // An X window id may be odd; the handle keeps it clear of the lowest bit.
    runningWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x200003) << 1);
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"FindWindowW GLUT|ES any title"}));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], (static_cast<ULONG_PTR>(0x200003) << 1) | 1);
}

TEST(Shell, StartUpRunsInItsExactOrder) {
    reset();
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 0);
    const std::vector<std::string> expected = {
        "FindWindowW GLUT|ES any title",
        "glutInit",
        "glutInitDisplayMode 18",
        "glutCreateWindow Ostrel",
        "initScene",
        "glutDisplayFunc",
        "glutReshapeFunc",
        "glutSpecialFunc",
        "glutIdleFunc",
        "glutCreateMenu",
        "glutAddMenuEntry Quit 1",
        "glutAttachMenu 0",
        "glutMainLoop",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(displayCallback, &display);
    EXPECT_EQ(reshapeCallback, &reshape);
    EXPECT_EQ(specialCallback, &specialKey);
    EXPECT_EQ(idleCallback, &idle);
    EXPECT_EQ(menuCallback, &menuSelect);
}

TEST(Shell, FailedSceneReturnsOneBeforeAnyCallback) {
    reset();
    sceneLoads = false;
    wchar_t line[] = L"";
    EXPECT_EQ(WinMain(NULL, NULL, line, SW_SHOW), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"FindWindowW GLUT|ES any title", "glutInit",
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
        EXPECT_EQ(argumentCount, c.argc);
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
    std::exit(calls.empty() ? stillRunning : madeCalls);
}

TEST(Shell, OtherKeysChangeNothing) {
    for (int key : {GLUT_KEY_DOWN, GLUT_KEY_LEFT, GLUT_KEY_RIGHT, GLUT_KEY_F1, GLUT_KEY_F2,
                    GLUT_KEY_F3, GLUT_KEY_F4, 0, 27, int('a'), 104}) {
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
