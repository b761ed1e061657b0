// Stands in for the toolkit's swap and redisplay request at link time, for the headless GL
// tests: there is no window to present, so the calls are counted instead.
#ifndef OSTREL_TESTS_TOOLKIT_RECORDER_H
#define OSTREL_TESTS_TOOLKIT_RECORDER_H

struct ToolkitCalls {
    int swapBuffers = 0;
    int postRedisplay = 0;
};

ToolkitCalls& toolkitCalls();

#endif
