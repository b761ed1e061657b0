// Scene set-up, projection and frame.
//
// The state is set once; every frame then clears, places the quad two units in front of the
// eye and draws it twice: the base, then the overlay in the same plane (GL_LEQUAL lets it pass
// the depth test), blended over the base by its alpha.
#include "scene.h"

#include <windows.h>
#include <glut_api.h>

#include <cmath>

#include "textures.h"

// Vertex (x, y) in model space, z = 0; the strip winds counter-clockwise towards the viewer.
const GLfloat quadVertices[8] = {
    1, -1,
    1, 1,
    -1, -1,
    -1, 1,
};

// Texture (s, t) per vertex: three repeats across and three down.
const GLfloat baseTexCoords[8] = {
    3, 0,
    3, 3,
    0, 0,
    0, 3,
};

// Texture (s, t) per vertex; the scroll rewrites the s values between frames.
GLfloat overlayTexCoords[8] = {
    3, 0,
    3, 3,
    0, 0,
    0, 3,
};

bool initScene() {
    if (!loadTextures()) {
        MessageBoxW(NULL, L"Error loading textures", L"Error", MB_OK);
        return false;
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glVertexPointer(2, GL_FLOAT, 0, quadVertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void reshape(int width, int height) {
    // A window with no height is treated as one pixel high, so the aspect stays finite and no
    // infinite or undefined matrix ever reaches GL.
    if (height == 0) height = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    const GLfloat aspect = (GLfloat)width / (GLfloat)height;
    perspective(45.0f, aspect, 1.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -2);

    glTexCoordPointer(2, GL_FLOAT, 0, baseTexCoords);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glTexCoordPointer(2, GL_FLOAT, 0, overlayTexCoords);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glFlush();
    glutSwapBuffers();
}

void perspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar) {
    GLfloat m[16];
    const GLfloat deltaZ = zFar - zNear;
    const GLfloat radians = fovy * 0.0087266462f;  // half the field of view: pi / 360 per degree
    const GLfloat sine = (GLfloat)sin((double)radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const GLfloat cotangent = (GLfloat)(cos((double)radians) / (double)sine);

    makeIdentity(m);
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    const GLfloat inverse = 1 / deltaZ;
    m[10] = -((zNear + zFar) * inverse);
    m[11] = -1;
    m[14] = ((inverse * zNear) * zFar) * -2;
    m[15] = 0;
    glMultMatrixf(m);
}

void makeIdentity(GLfloat matrix[16]) {
    for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
