// The KMS toolkit's GLUT calls, where the Linux platform's dispatch (glut_dispatch.cpp) sends the
// program's when it runs straight on the console's display; those that only keep what the
// program gives are shared with the Wayland toolkit (glut_callbacks.h).
#ifndef OSTREL_KMS_TOOLKIT_H
#define OSTREL_KMS_TOOLKIT_H

void kms_glutInit(int* argc, char** argv);
int kms_glutCreateWindow(const char* title);
[[noreturn]] void kms_glutMainLoop(void);
void kms_glutSwapBuffers(void);

#endif
