// Overlay scroll.
//
// There is no clock: the overlay moves a tenth of a texture repeat every time the toolkit's loop
// comes round, which it does without ever sleeping. The texture repeats with period 1, so the
// wrap from 0.9 back to 0 looks like any other step.
#include "scroll.h"

#include <glut_api.h>

#include "scene.h"

float scrollOffset = 0;

void idle() {
    scrollOffset = scrollOffset + 0.1f;
    if (scrollOffset > 1.0f) scrollOffset = 0;

    // The right-hand vertices (0 and 1) carry the larger s, so raising the offset moves the
    // picture towards the left edge of the screen.
    const float right = scrollOffset + 3.0f;
    overlayTexCoords[0] = right;
    overlayTexCoords[2] = right;
    overlayTexCoords[4] = scrollOffset;
    overlayTexCoords[6] = scrollOffset;

    glutPostRedisplay();
}
