// The floor the program is measured against: a freeglut window made the same way (full screen,
// RGB, double-buffered, depth) whose every frame only clears and swaps, redrawn from idle as
// fast as the loop comes round. The Up key ends it, as it does the program.
#include <GL/freeglut.h>

#include <cstdlib>

namespace {
void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
void idle() {
    glutPostRedisplay();
}
void special(int key, int, int) {
    if (key == GLUT_KEY_UP) std::exit(0);
}
}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    glutCreateWindow("floor");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutSpecialFunc(special);
    glutMainLoop();
    return 0;
}
