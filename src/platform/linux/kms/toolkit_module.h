// The KMS toolkit as a module of its own (kms/ostrel-kms.so in the program's folder): the one
// entry point it exports, and the table of its calls the program reaches through it.
//
// The program loads it where it runs straight on the console's display (toolkit_loader.cpp);
// the module reaches back into the program only for MessageBoxW and the start lock's release,
// which the program exports. Everything crossing is plain C, since each side has its own C++
// runtime.
#ifndef OSTREL_KMS_TOOLKIT_MODULE_H
#define OSTREL_KMS_TOOLKIT_MODULE_H

struct KmsToolkit {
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
    // The toolkit's box, caption and text in UTF-8.
    void (*showMessageBox)(const char* caption, const char* text);
    // The toolkit's fatal error: its box with that text (UTF-8), then exit code 1.
    void (*fatalError)(const char* text);  // never returns
};

// The name of the one symbol the module exports.
#define OSTREL_KMS_TOOLKIT_ENTRY "ostrelKmsToolkit"

extern "C" const KmsToolkit* ostrelKmsToolkit(void);

#endif
