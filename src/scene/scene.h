// The scene: one quad in perspective, drawn with the base texture tiled three by three and the
// overlay blended over it by alpha.
#ifndef OSTREL_SCENE_H
#define OSTREL_SCENE_H

#include <GLES/gl.h>

// Four (x, y) vertices of a triangle strip, and one (s, t) pair per vertex for each texture.
extern const GLfloat quadVertices[8];
extern const GLfloat baseTexCoords[8];
extern GLfloat overlayTexCoords[8];

// Loads the textures and sets the fixed GL state; false when the textures cannot be loaded.
bool initScene();

// The toolkit's display and reshape callbacks.
void display();
void reshape(int width, int height);

// Multiplies the current matrix by a perspective projection.
void perspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar);
void makeIdentity(GLfloat matrix[16]);

#endif
