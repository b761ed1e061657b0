// The KMS toolkit's GLUT calls, where the Linux platform's dispatch (glut_dispatch.cpp) sends the
// program's when it runs straight on the console's display.
#ifndef OSTREL_KMS_TOOLKIT_H
#define OSTREL_KMS_TOOLKIT_H

void kms_glutInit(int* argc, char** argv);
void kms_glutInitDisplayMode(unsigned int mode);
int kms_glutCreateWindow(const char* title);
void kms_glutDisplayFunc(void (*callback)(void));
void kms_glutReshapeFunc(void (*callback)(int width, int height));
void kms_glutSpecialFunc(void (*callback)(int key, int x, int y));
void kms_glutIdleFunc(void (*callback)(void));
int kms_glutCreateMenu(void (*callback)(int value));
void kms_glutAddMenuEntry(const char* label, int value);
void kms_glutAttachMenu(int button);
[[noreturn]] void kms_glutMainLoop(void);
void kms_glutSwapBuffers(void);
void kms_glutPostRedisplay(void);

#endif
