// A window system's toolkit as the program reaches it: its GLUT calls (glut_api.h), its box and
// its fatal error, one table of plain C functions. A toolkit linked into the program fills it
// with its own functions (x11/toolkit.cpp); a toolkit in a module of its own fills it in the
// module and hands it over through the module's one entry point, which the program's side of it
// loads (wayland/toolkit_module.h). Plain C, since a module has its own C++ runtime.
#ifndef OSTREL_PLATFORM_LINUX_TOOLKIT_CALLS_H
#define OSTREL_PLATFORM_LINUX_TOOLKIT_CALLS_H

struct ToolkitCalls {
    void (*glutInit)(int* argc, char** argv);
    void (*glutInitDisplayMode)(unsigned int mode);
    int (*glutCreateWindow)(const char* title);
    void (*glutDisplayFunc)(void (*callback)(void));
    void (*glutReshapeFunc)(void (*callback)(int width, int height));
    void (*glutSpecialFunc)(void (*callback)(int key, int x, int y));
    void (*glutIdleFunc)(void (*callback)(void));
    int (*glutCreateMenu)(void (*callback)(int value));
    void (*glutAddMenuEntry)(const char* label, int value);
    void (*glutAttachMenu)(int button);
    void (*glutMainLoop)(void);  // never returns
    void (*glutSwapBuffers)(void);
    void (*glutPostRedisplay)(void);
    // MessageBoxW's modal box, caption and text in UTF-8, once the line on standard error is
    // written (message_box.cpp); returns when the user has dismissed it, or at once where no box
    // can be shown.
    void (*showMessageBox)(const char* caption, const char* text);
    // The toolkit's fatal error: its box with that text (UTF-8), then exit code 1.
    void (*fatalError)(const char* text);  // never returns
};

#endif
