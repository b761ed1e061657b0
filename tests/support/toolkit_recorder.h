// Stands in for the toolkit at link time, for the tests of the program's own code: every call the
// program makes is recorded, in order, with what it was given, and the callbacks it installs are
// kept. There is no window: a swap finishes the frame on the test's headless GL context, and the
// swaps and redisplay requests of the frame loop are counted rather than written to the log.
#ifndef OSTREL_TESTS_TOOLKIT_RECORDER_H
#define OSTREL_TESTS_TOOLKIT_RECORDER_H

#include <string>
#include <vector>

struct ToolkitCalls {
    // One line per call, "glutCreateWindow Ostrel", in the order made. The test's own stand-ins
    // (the window lookup, the scene) write theirs here too, so that one log shows the start-up.
    std::vector<std::string> log;
    // What glutInit received.
    int argumentCount = -1;
    std::vector<std::string> arguments;
    // The callbacks installed.
    void (*display)(void) = nullptr;
    void (*reshape)(int, int) = nullptr;
    void (*special)(int, int, int) = nullptr;
    void (*idle)(void) = nullptr;
    void (*menu)(int) = nullptr;
    int swapBuffers = 0;
    int postRedisplay = 0;
};

ToolkitCalls& toolkitCalls();
// Forgets every call recorded so far.
void resetToolkitCalls();

#endif
