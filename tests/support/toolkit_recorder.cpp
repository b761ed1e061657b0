/*
 * Defines the toolkit's functions so that the program under test links against them and each call
 * leaves a trace. Start-up calls go through record into one shared log, and the callbacks are kept
 * for a test to call by hand. The frame loop's two functions raise counters instead. All of it
 * lives in the single object that toolkitCalls returns, so a test calls resetToolkitCalls before a
 * fresh run.
 */
#include "toolkit_recorder.h"

#include <glut_api.h>

ToolkitCalls& toolkitCalls() {
    static ToolkitCalls calls;
    return calls;
}

void resetToolkitCalls() {
    // The object is assigned and not replaced, so references to it stay valid while its log,
    // arguments, callbacks and counters go back to their defaults.
    toolkitCalls() = ToolkitCalls();
}

namespace {

void record(const std::string& call) {
    toolkitCalls().log.push_back(call);
}

}  // namespace

// In the order the start-up makes them.
extern "C" void glutInit(int* argc, char** argv) {
    record("glutInit");
    toolkitCalls().argumentCount = *argc;
    // Arguments are appended: a second glutInit without a reset adds to the first one's list.
    for (int i = 0; i < *argc; ++i) toolkitCalls().arguments.push_back(argv[i]);
}

extern "C" void glutInitDisplayMode(unsigned int mode) {
    record("glutInitDisplayMode " + std::to_string(mode));
}

extern "C" int glutCreateWindow(const char* title) {
    record(std::string("glutCreateWindow ") + title);
    // A fixed window number; GLUT numbers its windows from 1.
    return 1;
}

extern "C" void glutDisplayFunc(void (*callback)(void)) {
    record("glutDisplayFunc");
    toolkitCalls().display = callback;
}

extern "C" void glutReshapeFunc(void (*callback)(int, int)) {
    record("glutReshapeFunc");
    toolkitCalls().reshape = callback;
}

extern "C" void glutSpecialFunc(void (*callback)(int, int, int)) {
    record("glutSpecialFunc");
    toolkitCalls().special = callback;
}

extern "C" void glutIdleFunc(void (*callback)(void)) {
    record("glutIdleFunc");
    toolkitCalls().idle = callback;
}

extern "C" int glutCreateMenu(void (*callback)(int)) {
    record("glutCreateMenu");
    toolkitCalls().menu = callback;
    return 1;
}

extern "C" void glutAddMenuEntry(const char* label, int value) {
    record(std::string("glutAddMenuEntry ") + label + " " + std::to_string(value));
}

extern "C" void glutAttachMenu(int button) {
    record("glutAttachMenu " + std::to_string(button));
}

extern "C" void glutMainLoop(void) {
    // It returns at once, so the caller's code after the main loop runs and the test gets control
    // back.
    record("glutMainLoop");
}

// The frame loop's calls.
extern "C" void glutSwapBuffers(void) {
    // A pbuffer has one buffer: finishing the frame is what presenting it would mean here.
    glFinish();
    ++toolkitCalls().swapBuffers;
}

extern "C" void glutPostRedisplay(void) {
    ++toolkitCalls().postRedisplay;
}
