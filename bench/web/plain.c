/* The plain program the web build is measured against: the same scene written as any Emscripten
 * GLUT program would be, on Emscripten's own GLUT and its fixed-function GL emulation, with the
 * two images packed beside it (plain.data, not counted) and read with a few lines of C. The Up
 * key quits it. */
#include <GL/glut.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Startup loads both textures and sets the fixed GL state once; after that idle and display take
   turns. idle moves the scroll offset and rewrites overlayTexCoords in place, and display draws
   one quad twice from client arrays, base first and then the overlay blended over it. The window
   has to exist before any GL call, since it brings the context. */
static const GLfloat quadVertices[8] = {1, -1, 1, 1, -1, -1, -1, 1};
static const GLfloat baseTexCoords[8] = {3, 0, 3, 3, 0, 0, 0, 3};
static GLfloat overlayTexCoords[8] = {3, 0, 3, 3, 0, 0, 0, 3};
static GLuint textures[2];
static float scrollOffset = 0;

/* Uncompressed 24- and 32-bit TGA, rows as stored; 0 when the file will not do. */
static int loadTexture(const char* name, GLuint texture) {
    unsigned char header[18];
    FILE* file = fopen(name, "rb");
    if (file == NULL || fread(header, 1, 18, file) != 18 || header[2] != 2) return 0;
    /* Sizes are stored low byte first: bytes 0 and 1 give 0 | 1 << 8 = 256. */
    int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
    int bytes = header[16] / 8;
    size_t size = (size_t)width * height * bytes;
    unsigned char* pixels = malloc(size);
    if (pixels == NULL || fread(pixels, 1, size, file) != size || (bytes != 3 && bytes != 4)) return 0;
    fclose(file);
    /* TGA stores blue first and GL is told RGB or RGBA, so the outer two bytes trade places; a
       fourth byte, alpha, stays put. */
    for (size_t i = 0; i < size; i += bytes) {
        unsigned char blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
    GLenum format = bytes == 3 ? GL_RGB : GL_RGBA;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    /* The default minifying filter needs mipmaps, and with level 0 alone the texture would be
       incomplete. */
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    free(pixels);
    return 1;
}

static void display(void) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    /* At distance 2 a 45 degree view reaches 2 * tan(22.5) = 0.83 up and down, so the quad,
       reaching 1, overfills the height. */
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

static void reshape(int width, int height) {
    if (height == 0) height = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    gluPerspective(45.0, (double)width / height, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void idle(void) {
    scrollOffset += 0.1f;
    /* Float rounding takes the tenth step just past 1, so the offset cycles through ten values, 0
       to about 0.9. The image repeats every 1.0, which hides the reset. */
    if (scrollOffset > 1.0f) scrollOffset = 0;
    overlayTexCoords[0] = overlayTexCoords[2] = scrollOffset + 3.0f;
    overlayTexCoords[4] = overlayTexCoords[6] = scrollOffset;
    glutPostRedisplay();
}

static void special(int key, int x, int y) {
    (void)x;
    (void)y;
    if (key == GLUT_KEY_UP) exit(0);
}

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Ostrel");
    glGenTextures(2, textures);
    if (!loadTexture("vurn.tga", textures[0]) || !loadTexture("rockchecker.tga", textures[1])) {
        fprintf(stderr, "Error: Error loading textures\n");
        return 1;
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    /* Both quads lie at the same depth; the default GL_LESS would reject the overlay. */
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glVertexPointer(2, GL_FLOAT, 0, quadVertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutSpecialFunc(special);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
