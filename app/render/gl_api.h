#pragma once

// The one header through which the renderer's sources reach OpenGL 1.1 and GLU; nothing outside
// app/render includes GL headers.
#include <GL/gl.h>
#include <GL/glu.h>
