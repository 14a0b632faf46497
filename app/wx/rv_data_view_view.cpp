/*
 * Wraps an OpenGL canvas around the document's renderer: it binds the context at the first paint,
 * then passes sizes, paints, mouse drags and key rotations on to the renderer. bound_ gates the GL
 * calls; until the first paint makes the context current, makeCurrent fails and painting draws
 * nothing. Left drags feed the renderer's ball controller and right drags zoom; while either
 * moves, the renderer's interacting flag is set, and release or lost capture clears it. width_ and
 * height_ hold the last non-empty size and give the aspect ratio and the flipped y of picks.
 */
#include "app/wx/rv_data_view_view.h"

#include <cmath>

#include <wx/dcclient.h>

#include "app/measured_point.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"

namespace {

// RGBA, double buffered, 24 depth bits (32 may not exist); true colour only.
const wxGLAttributes& canvasAttributes() {
    // Built once, on the first call, and shared by every canvas made after.
    static const wxGLAttributes attributes = [] {
        wxGLAttributes a;
        a.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
        return a;
    }();
    return attributes;
}

// The virtual key codes the trackball knows.
constexpr unsigned kKeyLeft = 37;
constexpr unsigned kKeyUp = 38;
constexpr unsigned kKeyRight = 39;
constexpr unsigned kKeyDown = 40;

} // namespace

// wxWANTS_CHARS lets the canvas receive keys such as the arrows instead of the dialog navigation
// taking them.
CRVDataViewView::CRVDataViewView(wxWindow* parent, CRVDataViewDoc& document)
    : wxGLCanvas(parent, canvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      document_(document), context_(this) {
    // The paint handler covers the whole window, so the toolkit does not erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CRVDataViewView::OnPaint, this);
    Bind(wxEVT_SIZE, &CRVDataViewView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CRVDataViewView::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CRVDataViewView::OnLButtonUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CRVDataViewView::OnRButtonDown, this);
    Bind(wxEVT_RIGHT_UP, &CRVDataViewView::OnRButtonUp, this);
    Bind(wxEVT_MOTION, &CRVDataViewView::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRVDataViewView::OnCaptureLost, this);
}

// The renderer lets go of the context before the window goes.
CRVDataViewView::~CRVDataViewView() {
    // The release needs a current context, which exists only after bindContext succeeded.
    if (bound_ && makeCurrent()) {
        document_.renderer().releaseGL();
    }
    // The swap callback captures this view and must not outlive it.
    document_.renderer().setSwapCallback({});
}

bool CRVDataViewView::makeCurrent() {
    return bound_ && SetCurrent(context_);
}

// A GLX context can be made current only once the window is shown, so the first paint binds it.
void CRVDataViewView::bindContext() {
    // On failure bound_ stays false and the next paint tries again.
    if (!SetCurrent(context_)) {
        return;
    }
    GLDataContainer& renderer = document_.renderer();
    renderer.setSwapCallback([this] { SwapBuffers(); });
    renderer.initGL();
    bound_ = true;
    const wxSize size = GetClientSize();
    // A zero height keeps the size last taken from OnSize.
    if (size.GetHeight() > 0) {
        width_ = size.GetWidth();
        height_ = size.GetHeight();
    }
    renderer.resize(width_, height_);
}

void CRVDataViewView::OnPaint(wxPaintEvent&) {
    // A paint handler must create a wxPaintDC even when it draws nothing.
    const wxPaintDC dc(this);
    if (!bound_) {
        bindContext();
    }
    if (!makeCurrent() || height_ <= 0) {
        return;
    }
    // An 800 by 600 view draws with an aspect of 800 / 600 = 1.333.
    document_.renderer().draw(static_cast<double>(width_) / height_);
}

void CRVDataViewView::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = event.GetSize();
    // A zero height, as when minimised, is skipped so the aspect ratio never divides by zero; the
    // event is still passed on.
    if (size.GetHeight() <= 0) {
        return;
    }
    width_ = size.GetWidth();
    height_ = size.GetHeight();
    // Once bound, the context is made current so the renderer's resize acts on it; before that the
    // size is passed without one.
    if (bound_) {
        makeCurrent();
    }
    document_.renderer().resize(width_, height_);
}

void CRVDataViewView::OnUpdate() {
    Refresh(false);
}

void CRVDataViewView::OnLButtonDown(wxMouseEvent& event) {
    SetFocus();
    const int x = event.GetX();
    const int y = event.GetY();
    // Shift-click picks a point instead of starting a drag; y is flipped to the renderer's
    // bottom-up rows, so a click at y 100 in a 600-pixel view asks for row 500.
    if (event.ShiftDown()) {
        if (!makeCurrent()) {
            return;
        }
        // Passed by reference to pickPoint and then stored with the tag.
        ZELM::MathVector normal(0.0, 0.0, 0.0);
        const auto picked = document_.renderer().pickPoint(x, height_ - y, normal, event.ControlDown());
        if (picked) {
            document_.addPointTag(MeasuredPoint(ZELM::_GeoPoint<double>(*picked), normal));
        }
        return;
    }
    lastX_ = x;
    lastY_ = y;
    rotating_ = true;
    // With the mouse captured, the release arrives even when the pointer has left the canvas.
    CaptureMouse();
    document_.renderer().getBallController()->mouseDown(x, y);
}

void CRVDataViewView::OnLButtonUp(wxMouseEvent& event) {
    // A release without a rotation started here, after a Shift-click or a lost capture, is
    // ignored.
    if (!rotating_) {
        return;
    }
    rotating_ = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
    GLDataContainer& renderer = document_.renderer();
    // Cleared before the last ball move and the refresh, so the redraw after release runs with
    // interacting off.
    renderer.interacting = false;
    renderer.getBallController()->mouseUp(event.GetX(), event.GetY());
    Refresh(false);
}

void CRVDataViewView::OnRButtonDown(wxMouseEvent& event) {
    SetFocus();
    lastX_ = event.GetX();
    lastY_ = event.GetY();
    zooming_ = true;
    CaptureMouse();
}

// Unlike the left release, this clears the state whether or not a zoom was started.
void CRVDataViewView::OnRButtonUp(wxMouseEvent&) {
    zooming_ = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
    document_.renderer().interacting = false;
    Refresh(false);
}

void CRVDataViewView::OnMouseMove(wxMouseEvent& event) {
    GLDataContainer& renderer = document_.renderer();
    const int x = event.GetX();
    const int y = event.GetY();
    if (rotating_) {
        renderer.getBallController()->mouseMove(x, y);
    } else if (zooming_ && height_ > 0) {
        // Up by the full height multiplies the zoom by 8: the scene is drawn smaller.
        renderer.zoom(std::pow(2.0, 3.0 * (lastY_ - y) / height_));
    } else {
        // Moves with no drag change nothing and do not redraw.
        return;
    }
    renderer.interacting = true;
    Refresh(false);
    // Kept after every move so the next zoom step is measured from here.
    lastX_ = x;
    lastY_ = y;
}

// Another window took the mouse: the drag ends where it is.
void CRVDataViewView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Capture is already gone, so there is nothing to release; only the drag state is cleared.
    rotating_ = false;
    zooming_ = false;
    document_.renderer().interacting = false;
}

void CRVDataViewView::OnViewPresetF5() {
    document_.renderer().setViewAngles(90.0, 0.0);
    Refresh(false);
}

void CRVDataViewView::OnViewPresetF6() {
    document_.renderer().setViewAngles(0.0, -90.0);
    Refresh(false);
}

void CRVDataViewView::OnViewPresetF7() {
    document_.renderer().setViewAngles(0.0, 0.0);
    Refresh(false);
}

void CRVDataViewView::rotateByKey(unsigned code) {
    // The codes match the constants above, passed on as the ball controller's key input.
    document_.renderer().getBallController()->key(code);
    Refresh(false);
}

void CRVDataViewView::OnRotateUp() {
    rotateByKey(kKeyUp);
}

void CRVDataViewView::OnRotateDown() {
    rotateByKey(kKeyDown);
}

void CRVDataViewView::OnRotateLeft() {
    rotateByKey(kKeyLeft);
}

void CRVDataViewView::OnRotateRight() {
    rotateByKey(kKeyRight);
}
