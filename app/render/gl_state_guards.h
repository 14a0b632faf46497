/*
 * RAII guards over GL state: each constructor changes or records one piece of state, and the
 * destructor restores it. A guard must be destroyed while the context it touched is still current.
 * Copying is deleted so each change is undone exactly once, and nested guards unwind in reverse
 * order of declaration.
 */
#pragma once

#include "app/render/gl_api.h"

// Scoped GL state: what a drawing step pushes or enables is undone when it leaves, early returns included.

class GLMatrixGuard {
public:
    explicit GLMatrixGuard(GLenum mode) : mode_(mode) {
        glMatrixMode(mode_);
        glPushMatrix();
    }
    ~GLMatrixGuard() {
        // The mode is selected again because the guarded code may leave another matrix mode
        // current, and the pop must hit the stack that was pushed.
        glMatrixMode(mode_);
        glPopMatrix();
    }
    GLMatrixGuard(const GLMatrixGuard&) = delete;
    GLMatrixGuard& operator=(const GLMatrixGuard&) = delete;

private:
    GLenum mode_;
};

class GLViewportGuard {
public:
    // The saved viewport is restored on leaving, so code inside may set another viewport. width
    // and height report the saved viewport, not the current one.
    GLViewportGuard() { glGetIntegerv(GL_VIEWPORT, viewport_); }
    ~GLViewportGuard() { glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]); }
    GLViewportGuard(const GLViewportGuard&) = delete;
    GLViewportGuard& operator=(const GLViewportGuard&) = delete;

    GLint width() const { return viewport_[2]; }
    GLint height() const { return viewport_[3]; }

private:
    GLint viewport_[4] = {0, 0, 0, 0};
};

// The vertex, normal and colour client arrays, enabled and pointed at the renderer's arrays.
class GLClientArraysGuard {
public:
    // GL only points at these arrays and reads them at draw time, so they must stay alive and
    // unchanged until the last draw call in the guard's scope. Stride 0 means tightly packed:
    // three doubles per vertex and normal, and three bytes per colour.
    GLClientArraysGuard(const GLdouble* vertices, const GLdouble* normals, const GLubyte* colours) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_DOUBLE, 0, vertices);
        glNormalPointer(GL_DOUBLE, 0, normals);
        glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours);
    }
    ~GLClientArraysGuard() {
        // The arrays are disabled in the reverse order of enabling.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    GLClientArraysGuard(const GLClientArraysGuard&) = delete;
    GLClientArraysGuard& operator=(const GLClientArraysGuard&) = delete;
};

class GLUnpackAlignmentGuard {
public:
    explicit GLUnpackAlignmentGuard(GLint alignment) {
        // The previous alignment is queried so the destructor restores it rather than a default;
        // the initial 4 below is overwritten here.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    ~GLUnpackAlignmentGuard() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous_); }
    GLUnpackAlignmentGuard(const GLUnpackAlignmentGuard&) = delete;
    GLUnpackAlignmentGuard& operator=(const GLUnpackAlignmentGuard&) = delete;

private:
    GLint previous_ = 4;
};
