// Program entry and start-up.
//
// Only one window of the toolkit may run: if one exists already, whoever made it, it is brought
// to the front and this start ends quietly. Otherwise the wide command line becomes an argument
// vector, the window and the scene are set up, and the toolkit's loop takes over. The loop never
// returns; the process ends through exit, from the menu's "Quit" or the Up key.
#include "shell.h"

#include <glut_api.h>

#include <cstdlib>
#include <cstring>

#include "scene.h"
#include "scroll.h"

namespace {

// The toolkit creates every window under this class, whichever program asks for it.
const WCHAR toolkitWindowClass[] = L"GLUT|ES";

// Menu entry values.
const int quitEntry = 1;

// A wide string in the ANSI code page, on the heap for the rest of the process. An empty string
// stands in when the conversion fails, so no null pointer ever reaches the toolkit.
char* toAnsi(LPCWSTR text) {
    static char nothing[] = "";
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    if (size <= 0) return nothing;
    char* converted = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (converted == NULL) return nothing;
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, converted, size, NULL, NULL) != size) {
        free(converted);
        return nothing;
    }
    return converted;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand) {
    (void)instance;
    (void)previousInstance;
    (void)showCommand;

    HWND running = FindWindowW(toolkitWindowClass, NULL);
    if (running != NULL) {
        // The low bit asks for the window's owned windows (its menu, a box) to come forward too.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 0x01));
        return 0;
    }

    WCHAR modulePath[MAX_PATH];
    if (GetModuleFileNameW(NULL, modulePath, MAX_PATH) == 0) modulePath[0] = L'\0';

    char* argv[2];
    int argc = 1;
    argv[0] = toAnsi(modulePath);
    char* line = toAnsi(commandLine != NULL ? commandLine : L"");
    if (strcmp(line, "") != 0) {
        // The whole line is one argument: nothing in the program or the toolkit splits it.
        argv[1] = line;
        argc = 2;
    }
    return shell::main(argc, argv);
}

int shell::main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Ostrel");
    if (!initScene()) return 1;

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutSpecialFunc(specialKey);
    glutIdleFunc(idle);
    glutCreateMenu(menuSelect);
    glutAddMenuEntry("Quit", quitEntry);
    glutAttachMenu(GLUT_LEFT_BUTTON);
    glutMainLoop();
    return 0;
}

void specialKey(int key, int x, int y) {
    (void)x;
    (void)y;
    if (key == GLUT_KEY_UP) exit(0);
}

void menuSelect(int value) {
    if (value == quitEntry) exit(0);
}
