// The toolkit on Win32 and WGL: one window of the class "GLUT|ES" covering the screen, its
// OpenGL context, and the loop that drives the program's callbacks.
//
// The window covers the whole of its monitor (the primary one at first), again on every
// activation and whenever the displays change (a new resolution, a rotation, a monitor docked or
// gone), so that reshape follows; when its monitor is gone it covers the primary one.
//
// The loop never sleeps while an idle callback is set: each pass handles every pending message,
// draws the window if it is flagged (reshape first when its size changed), then calls idle.
// Closing the window ends the process with 0; a fatal error shows the toolkit's box and ends it
// with 1.
#include <glut_api.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "own_window.h"
#include "rasteriser_threads.h"
#include "special_keys.h"
#include "toolkit.h"
#include "toolkit_class.h"

namespace {

// Every window of the toolkit has this class, whichever program creates it.
const WCHAR* const windowClass = toolkitClassW;
const WCHAR* const boxCaption = toolkitClassW;

const int nameCharacters = MAX_PATH;
const int titleCharacters = 256;

// The program's name for diagnostics, as glutInit got it; the toolkit's own until then.
WCHAR programName[nameCharacters] = {};
bool programNamed = false;
unsigned int displayMode = GLUT_RGB;

HWND window = NULL;
HDC deviceContext = NULL;

void (*displayCallback)(void) = NULL;
void (*reshapeCallback)(int width, int height) = NULL;
void (*specialCallback)(int key, int x, int y) = NULL;
void (*idleCallback)(void) = NULL;

int clientWidth = 0;
int clientHeight = 0;
bool sizeChanged = false;
bool redisplay = false;

// The shared table's virtual keys are Windows', row by row.
constexpr WPARAM virtualKeys[] = {
    VK_F1,   VK_F2,  VK_F3,    VK_F4,   VK_F5,   VK_F6,  VK_F7,    VK_F8,   VK_F9,    VK_F10,
    VK_F11,  VK_F12, VK_LEFT,  VK_UP,   VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END,
    VK_INSERT,
};
constexpr bool tableIsWindows() {
    if (sizeof virtualKeys / sizeof virtualKeys[0] != sizeof specialKeys / sizeof specialKeys[0]) {
        return false;
    }
    for (size_t i = 0; i < sizeof virtualKeys / sizeof virtualKeys[0]; ++i) {
        if (specialKeys[i].virtualKey != virtualKeys[i]) return false;
    }
    return true;
}
static_assert(tableIsWindows(), "special_keys.h's virtual keys differ from Windows'");

// The whole area of the monitor the window is on, task bar included: the primary monitor
// before there is a window, and when the window's monitor is gone.
RECT screenArea(HWND target) {
    const POINT origin = {0, 0};
    const HMONITOR monitor = target != NULL ? MonitorFromWindow(target, MONITOR_DEFAULTTOPRIMARY)
                                            : MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) {
        const RECT whole = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return whole;
    }
    return info.rcMonitor;
}

// A pop-up window as large as the monitor is what Windows treats as full screen: the task bar
// stays behind it while it is active. On activation it also goes to the top; after a display
// change it keeps its place among the other windows.
void coverScreen(HWND target, bool toTop) {
    const RECT area = screenArea(target);
    SetWindowPos(target, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top,
                 SWP_NOACTIVATE | SWP_NOOWNERZORDER | (toTop ? 0 : SWP_NOZORDER));
}

POINT pointerInClient(HWND target) {
    POINT at = {0, 0};
    GetCursorPos(&at);
    ScreenToClient(target, &at);
    return at;
}

LRESULT CALLBACK windowProcedure(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == comeForwardMessage() && message != 0) {
        // A second start asks this window to take the foreground, Windows having refused it
        // that (it passed its right on first); with the box that has the user's attention when
        // wParam asks for the owned windows. Raised first, its owned windows above it:
        // activating a box need not raise it, nor the window that owns it (wine raises neither).
        SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const HWND forward = wParam != 0 ? GetLastActivePopup(target) : target;
        return SetForegroundWindow(forward) ? 1 : 0;
    }
    switch (message) {
    case WM_SIZE:
        // An icon has no size to draw at: reshape comes when the window is restored.
        if (wParam == SIZE_MINIMIZED) return 0;
        clientWidth = LOWORD(lParam);
        clientHeight = HIWORD(lParam);
        sizeChanged = true;
        redisplay = true;
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(target)) coverScreen(target, true);
        break;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
        if (!IsIconic(target)) coverScreen(target, false);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(target, &paint);
        EndPaint(target, &paint);
        redisplay = true;
        return 0;
    }
    case WM_KEYDOWN:
        for (const SpecialKey& key : specialKeys) {
            if (key.virtualKey == wParam) {  // Windows' virtual keys (special_keys.h)
                if (specialCallback != NULL) {
                    const POINT at = pointerInClient(target);
                    specialCallback(key.glutKey, at.x, at.y);
                }
                return 0;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (popUpAttachedMenu(target, GLUT_LEFT_BUTTON, at)) return 0;
        break;
    }
    case WM_CLOSE:
        // However the window is asked to close (Alt+F4, the task bar, another program), the
        // process ends there.
        exit(0);
    }
    return DefWindowProcW(target, message, wParam, lParam);
}

// A pixel format with what the display mode asks for, or a fatal error.
void choosePixelFormat(HDC target) {
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                     ((displayMode & GLUT_DOUBLE) ? PFD_DOUBLEBUFFER : 0);
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    wanted.cDepthBits = (displayMode & GLUT_DEPTH) ? 24 : 0;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(target, &wanted);
    PIXELFORMATDESCRIPTOR found = {};
    if (format == 0 || DescribePixelFormat(target, format, sizeof found, &found) == 0 ||
        found.iPixelType != PFD_TYPE_RGBA || !(found.dwFlags & PFD_SUPPORT_OPENGL) ||
        ((displayMode & GLUT_DOUBLE) && !(found.dwFlags & PFD_DOUBLEBUFFER)) ||
        ((displayMode & GLUT_DEPTH) && found.cDepthBits == 0)) {
        toolkitFatalError(L"no pixel format with the display mode asked for");
    }
    if (!SetPixelFormat(target, format, &found)) toolkitFatalError(L"cannot set the pixel format");
}

}  // namespace

void toolkitFatalError(const wchar_t* what) {
    WCHAR text[nameCharacters + 128];
    swprintf(text, sizeof text / sizeof text[0], L"%ls: %ls",
             programNamed ? programName : toolkitClassW, what);
    abandonOwnWindow();
    // Over the window, when there is one to be seen.
    MessageBoxW(window != NULL && IsWindowVisible(window) ? window : NULL, text, boxCaption, MB_OK);
    exit(1);
}

void ansiToWide(const char* text, WCHAR* wide, int size) {
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size) == 0) wide[0] = L'\0';
}

void glutInit(int* argc, char** argv) {
    // Nothing on the command line is the toolkit's: only the program's name is kept.
    if (argc != NULL && *argc > 0 && argv != NULL && argv[0] != NULL) {
        ansiToWide(argv[0], programName, nameCharacters);
        programNamed = true;
    }
    WNDCLASSW description = {};
    description.style = CS_OWNDC;
    description.lpfnWndProc = windowProcedure;
    description.hInstance = GetModuleHandleW(NULL);
    description.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The program's own icon, its first, for the task bar and Alt+Tab; Windows' own without one.
    description.hIcon = LoadIconW(description.hInstance, MAKEINTRESOURCEW(1));
    description.lpszClassName = windowClass;
    if (RegisterClassW(&description) == 0) toolkitFatalError(L"cannot register the window class");
}

void glutInitDisplayMode(unsigned int mode) {
    displayMode = mode;
}

int glutCreateWindow(const char* title) {
    WCHAR wideTitle[titleCharacters];
    ansiToWide(title, wideTitle, titleCharacters);
    const RECT area = screenArea(NULL);
    window = CreateWindowExW(WS_EX_APPWINDOW, windowClass, wideTitle,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, NULL, NULL,
                             GetModuleHandleW(NULL), NULL);
    if (window == NULL) toolkitFatalError(L"cannot create the window");
    deviceContext = GetDC(window);
    if (deviceContext == NULL) toolkitFatalError(L"cannot get the window's device context");
    chooseRasteriserThreads(deviceContext, area.right - area.left, area.bottom - area.top);
    choosePixelFormat(deviceContext);
    const HGLRC context = wglCreateContext(deviceContext);
    if (context == NULL) toolkitFatalError(L"cannot create an OpenGL context");
    if (!wglMakeCurrent(deviceContext, context)) {
        toolkitFatalError(L"cannot make the OpenGL context current");
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    coverScreen(window, true);
    // On the screen now: a start that waited for it finds it and brings it forward.
    rememberOwnWindow(window);
    UpdateWindow(window);
    return 1;
}

void glutDisplayFunc(void (*callback)(void)) {
    if (callback == NULL) toolkitFatalError(L"no display callback");
    displayCallback = callback;
    redisplay = true;
}

void glutReshapeFunc(void (*callback)(int width, int height)) {
    reshapeCallback = callback;
}

void glutSpecialFunc(void (*callback)(int key, int x, int y)) {
    specialCallback = callback;
}

void glutIdleFunc(void (*callback)(void)) {
    idleCallback = callback;
}

void glutPostRedisplay(void) {
    redisplay = true;
}

void glutSwapBuffers(void) {
    glFlush();
    SwapBuffers(deviceContext);
}

void glutMainLoop(void) {
    if (window == NULL || displayCallback == NULL) toolkitFatalError(L"no window to draw");
    for (;;) {
        // Most passes find no message. A PeekMessage that finds none gives the rest of the
        // thread's time slice away, and on a busy machine the next frame waits for the CPU to
        // come back; asking the queue first costs one look and gives nothing away. The queue's
        // current contents cover every message the loop handles, sent ones and WM_PAINT included.
        if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) {
            MSG message;
            while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (sizeChanged) {
            sizeChanged = false;
            if (reshapeCallback != NULL) {
                reshapeCallback(clientWidth, clientHeight);
            } else {
                glViewport(0, 0, clientWidth, clientHeight);
            }
        }
        if (redisplay) {
            redisplay = false;
            displayCallback();
        }
        if (idleCallback != NULL) {
            idleCallback();
        } else if (!redisplay) {
            // Nothing to do until the next message.
            WaitMessage();
        }
    }
}
