// The plain program the start-up and the frame loop are measured against: the same scene (the
// program's own texture loader, scene and overlay scroll), started the way any freeglut program
// starts it, with freeglut's own choice of visual and SDL2 linked for the message boxes, as a
// program would ordinarily link it. Tap and Up quit it, as they quit the program. It runs from the
// folder that holds the two images.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <GL/freeglut.h>
#include <SDL.h>

#include "scene.h"
#include "scroll.h"

namespace {

// The boxes' texts are ASCII.
std::string narrow(LPCWSTR text) {
    std::string bytes;
    for (; text != nullptr && *text != L'\0'; ++text) {
        bytes.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return bytes;
}

void special(int key, int, int) {
    if (key == GLUT_KEY_UP) std::exit(0);
}

void menu(int value) {
    if (value == 1) std::exit(0);
}

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
    const std::string title = narrow(caption), message = narrow(text);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    SDL_ShowSimpleMessageBox(0, title.c_str(), message.c_str(), nullptr);
    return IDOK;
}

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    glutCreateWindow("plain");
    if (!initScene()) return 1;
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutSpecialFunc(special);
    glutIdleFunc(idle);
    glutCreateMenu(menu);
    glutAddMenuEntry("Quit", 1);
    glutAttachMenu(GLUT_LEFT_BUTTON);
    glutMainLoop();
    return 0;
}
