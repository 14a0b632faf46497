// The renderer's life cycle, GL state and the frame.
#include "app/render/gl_data_container.h"

#include "app/render/bitmap_font.h"
#include "app/render/gl_api.h"
#include "app/render/gl_state_guards.h"
#include "feature/feat_common.h"

using ZELM::MathVector;

namespace {

// One display list per character code, numbered from 1000; drawText calls list 1000 plus each
// byte.
constexpr GLuint kFontListBase = 1000;
constexpr GLsizei kFontListCount = 256;
// Half the frustum's opening at unit distance, as the view has always been drawn.
constexpr double kFrustumScale = 0.16666666666666663;

void setColour(COLORREF colour) {
    const auto rgb = colorToRgb(colour);
    glColor3d(rgb[0], rgb[1], rgb[2]);
}

void vertex(const MathVector& v) {
    glVertex3d(v.x, v.y, v.z);
}

} // namespace

// A radius of 1 is the largest the ball controller keeps.
GLDataContainer::GLDataContainer() : ballController_(std::make_unique<CBallController>(1.0f)) {}

// GL objects are freed only in releaseGL, which must run while the context is current.
GLDataContainer::~GLDataContainer() {
    clearFeatures();
    clearTemporaryPoints();
}

void GLDataContainer::initGL() {
    const auto background = colorToRgb(backgroundColor);
    glClearDepth(1.0);
    glClearColor(static_cast<GLclampf>(background[0]), static_cast<GLclampf>(background[1]),
                 static_cast<GLclampf>(background[2]), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    // With colour material, each glColor sets ambient and diffuse, so per-point colours survive
    // lighting.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

    const GLfloat ambient[] = {0.75f, 0.75f, 0.75f, 1.0f};
    const GLfloat specular[] = {0.35f, 0.45f, 0.35f, 1.0f};
    // A w of 1 makes this a positional light.
    const GLfloat lightPosition[] = {25.0f, 150000.0f, 150000.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    buildFontLists();
    glReady_ = true;
    // The window may have been sized before its context could be made current.
    if (windowHeight_ > 0) {
        glViewport(0, 0, windowWidth_, windowHeight_);
    }
}

void GLDataContainer::releaseGL() {
    // Releasing twice, or before initGL, does nothing.
    if (!glReady_) {
        return;
    }
    glDeleteLists(kFontListBase, kFontListCount);
    glReady_ = false;
}

void GLDataContainer::buildFontLists() {
    const BitmapFont font = BitmapFont::load();
    // Without a font no lists exist, and GL ignores calls to lists that do not exist, so texts
    // draw nothing.
    if (font.empty()) {
        return;
    }
    // Empty glyphs still need a valid bitmap pointer; glBitmap with width 0 only moves the raster
    // position by the advance.
    static const GLubyte blank = 0;
    // Glyph rows are padded to single bytes only, so unpacking must not expect 4-byte rows.
    const GLUnpackAlignmentGuard alignment(1);
    const std::vector<BitmapFont::Glyph>& glyphs = font.glyphs();
    for (GLsizei code = 0; code < kFontListCount; ++code) {
        // A font that is not empty holds all 256 glyphs, so every code has one.
        const BitmapFont::Glyph& g = glyphs[static_cast<std::size_t>(code)];
        glNewList(kFontListBase + static_cast<GLuint>(code), GL_COMPILE);
        glBitmap(g.width, g.rows, g.originX, g.originY, g.advance, 0.0f,
                 g.bits.empty() ? &blank : g.bits.data());
        glEndList();
    }
}

void GLDataContainer::resize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
    // Before initGL the size is only kept; initGL applies it once the context is current.
    if (glReady_) {
        glViewport(0, 0, width, height);
    }
    ballController_->windowWidth = static_cast<float>(width);
    ballController_->windowHeight = static_cast<float>(height);
}

void GLDataContainer::setViewAngles(double angleX, double angleY) {
    // The view and up vectors are reset here; placeCamera derives them from the new orientation on
    // the next draw.
    viewDirection_ = MathVector(0.0, 0.0, 1.0);
    upVector_ = MathVector(0.0, 1.0, 0.0);
    ballController_->setOrientation(angleX, angleY);
}

void GLDataContainer::draw(double aspect) {
    const auto background = colorToRgb(backgroundColor);
    glClearColor(static_cast<GLclampf>(background[0]), static_cast<GLclampf>(background[1]),
                 static_cast<GLclampf>(background[2]), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // d is the half-height of the view, and the camera stands 1.2 times that from the centre:
    // scene size 3000 at zoom 1 gives d = 3000 and r = 3600.
    const double d = sceneSize_ * zoom_;
    const double r = 1.2 * d;
    // A scene without extent (no points, or all at one place) has no view volume: background only.
    if (d > 0.0) {
        // placeCamera must come before drawPoints, which turns the normals towards the view
        // direction it sets.
        setProjection(aspect, d, r);
        placeCamera(r);
        drawAxisTriad(d);
        if (pointCount_ > 0) {
            drawPoints();
        }
        drawFeatures();
        drawPointTags();
    }

    glFlush();
    // The buffer swap is a callback and is skipped when none is set.
    if (swap_) {
        swap_();
    }
}

void GLDataContainer::setProjection(double aspect, double d, double r) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective) {
        // The near plane sits at r - d, at least 1000: d = 3000 gives 600, raised to 1000, and a
        // far plane at 6600.
        const double nearPlane = r - d > 1000.0 ? r - d : 1000.0;
        const double farPlane = r + d;
        const double k = kFrustumScale;
        glFrustum(-d * aspect * k, d * aspect * k, -d * k, d * k, nearPlane, farPlane);
    } else {
        const double s = sceneSize_;
        // The orthographic depth range spans twice the scene size each side of distance r.
        glOrtho(-d * aspect, d * aspect, -d, d, r - 2.0 * s, r + 2.0 * s);
    }
}

void GLDataContainer::placeCamera(double r) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const ZELM::MathMatrix m = ballController_->getRotationMatrix();
    // The eye sits at distance r from the centre along the rotated +Z axis and looks back at the
    // centre.
    viewDirection_ = m * MathVector(0.0, 0.0, 1.0);
    upVector_ = m * MathVector(0.0, 1.0, 0.0);
    eye_ = sceneCentre_ + r * viewDirection_;
    gluLookAt(eye_.x, eye_.y, eye_.z, sceneCentre_.x, sceneCentre_.y, sceneCentre_.z, upVector_.x,
              upVector_.y, upVector_.z);
}

void GLDataContainer::drawAxisTriad(double d) {
    // The guard puts the full viewport back when the triad is done; the triad is drawn with the
    // scene's projection in an eighth-size viewport 5 pixels above the bottom-left corner.
    const GLViewportGuard viewport;
    glViewport(0, 5, viewport.width() / 8, viewport.height() / 8);
    const double a = 0.7 * d;
    const MathVector& c = sceneCentre_;
    const MathVector ends[3] = {c + MathVector(a, 0.0, 0.0), c + MathVector(0.0, a, 0.0),
                                c + MathVector(0.0, 0.0, a)};
    glBegin(GL_LINES);
    glColor3d(1.0, 0.0, 0.0);
    vertex(c);
    vertex(ends[0]);
    glColor3d(0.0, 0.9, 0.0);
    vertex(c);
    vertex(ends[1]);
    glColor3d(0.0, 0.0, 1.0);
    vertex(c);
    vertex(ends[2]);
    glEnd();
    drawText("X", ends[0], rgbColor(255, 0, 0));
    drawText("Y", ends[1], rgbColor(0, 255, 0));
    drawText("Z", ends[2], rgbColor(0, 0, 255));
}

void GLDataContainer::drawPoints() {
    // Before the arrays, the first vertex alone is drawn as a 6-pixel red point; pointSize then
    // applies to the rest.
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    glColor3d(1.0, 0.0, 0.0);
    glVertex3dv(vertices_.data());
    glEnd();
    glPointSize(static_cast<GLfloat>(pointSize));

    if (shading) {
        glEnable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
        // The normals are turned towards the view direction placeCamera has just set.
        orientNormals();
    } else {
        glDisable(GL_NORMALIZE);
        glDisable(GL_LIGHTING);
    }

    // The guard points the vertex, normal and colour arrays at the built data for this scope.
    const GLClientArraysGuard arrays(vertices_.data(), normals_.data(), colours_.data());
    const auto count = static_cast<GLsizei>(pointCount_);
    // While interacting, fast rendering joins only every tenth point: with 25 points, indices 0,
    // 10 and 20.
    if (fastRendering && interacting) {
        glBegin(GL_LINE_STRIP);
        for (GLint i = 0; i < count; i += 10) {
            glArrayElement(i);
        }
        glEnd();
    } else if (fastRendering) {
        glDrawArrays(GL_LINE_STRIP, 0, count);
    } else {
        glDrawArrays(GL_POINTS, 0, count);
    }
}

void GLDataContainer::drawText(const std::string& text, const MathVector& position, COLORREF colour) {
    setColour(colour);
    glRasterPos3d(position.x, position.y, position.z);
    glListBase(kFontListBase);
    // Each byte of the text calls the list at the base plus that byte, so codes are read as single
    // bytes.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glFlush();
}

void GLDataContainer::drawLine(const MathVector& from, const MathVector& to, COLORREF colour) {
    setColour(colour);
    glBegin(GL_LINES);
    vertex(from);
    vertex(to);
    glEnd();
}

void GLDataContainer::drawLabelledLine(const std::string& text, const MathVector& position,
                                       const MathVector& offset, COLORREF colour) {
    // The text is written at the far end of the line.
    drawLine(position, position + offset, colour);
    drawText(text, position + offset, colour);
}

void GLDataContainer::addTemporaryPoint(const MathVector&, int, COLORREF) {}
