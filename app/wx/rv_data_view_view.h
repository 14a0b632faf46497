#pragma once

#include <wx/glcanvas.h>

class CRVDataViewDoc;

// The one view: an OpenGL canvas that the document's renderer draws into. It hands the renderer its
// context, forwards sizes, drags (left: trackball, right: zoom), Shift-clicks (point tags) and the
// preset and rotation keys; it draws nothing itself.
class CRVDataViewView : public wxGLCanvas {
public:
    CRVDataViewView(wxWindow* parent, CRVDataViewDoc& document);
    ~CRVDataViewView() override;

    // Every document change repaints through the renderer.
    void OnUpdate();

    void OnViewPresetF5();
    void OnViewPresetF6();
    void OnViewPresetF7();
    void OnRotateUp();
    void OnRotateDown();
    void OnRotateLeft();
    void OnRotateRight();

    // True once the context was made current and handed to the renderer (the first paint).
    bool isBound() const { return bound_; }
    // Makes the view's context current; false before the first paint.
    bool makeCurrent();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnRButtonDown(wxMouseEvent& event);
    void OnRButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void bindContext();
    void rotateByKey(unsigned code);

    CRVDataViewDoc& document_;
    wxGLContext context_;
    bool bound_ = false;
    int width_ = 0;
    int height_ = 0;
    bool zooming_ = false;
    bool rotating_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
};
