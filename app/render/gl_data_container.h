#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/color_ref.h"
#include "app/measured_point.h"
#include "app/render/ball_controller.h"
#include "core/math_vector.h"

namespace ZELM {
template <class T> class _ScanSet;
template <class T> class _ScanPoint;
template <class T> class _FeatCommon;
template <class T> class _GeoPoint;
} // namespace ZELM

// The document's renderer: turns the scan sets into vertex, normal and colour arrays and draws them
// with the displayed features, the point tags and an axis triad, in OpenGL 1.1 + GLU.
//
// It never creates a window or a context. The owner makes a context current before initGL and keeps
// it current for every call that draws, resizes or picks; building the arrays needs no context.
// draw ends by calling the swap callback the owner set (nothing when none is set).
class GLDataContainer {
public:
    using ScanSetList = std::list<ZELM::_ScanSet<double>*>;
    using PointTagList = std::list<MeasuredPoint>;
    using SwapCallback = std::function<void()>;
    using FeatureList = std::vector<std::unique_ptr<ZELM::_FeatCommon<double>>>;

    GLDataContainer();
    virtual ~GLDataContainer();
    GLDataContainer(const GLDataContainer&) = delete;
    GLDataContainer& operator=(const GLDataContainer&) = delete;

    // GL state and the font's display lists 1000 to 1255, in the owner's current context.
    void initGL();
    // Deletes the font's display lists; the context stays the owner's.
    void releaseGL();
    void setSwapCallback(SwapCallback swap) { swap_ = std::move(swap); }

    void resize(int width, int height);
    void zoom(double factor) { zoom_ *= factor; }

    // Rebuilds the arrays from every point below the sets, in list order. With colourOnly the vertices,
    // normals and extent stay as they are and only the colours follow the current scheme.
    void buildVertexArrays(const ScanSetList& sets, bool recentre, bool colourOnly);
    void setUniformColor(COLORREF colour);
    // The deviation range of the deviation colouring, in either order.
    void setZRange(double a, double b);
    // Degrees; view direction and up vector back to +z and +y first.
    void setViewAngles(double angleX, double angleY);
    CBallController* getBallController() { return ballController_.get(); }
    // Turns every normal to the side of the view direction.
    void orientNormals();
    // Renders one frame; aspect is the window's width over its height.
    void draw(double aspect);

    // Displayed features: the renderer owns every record added until clearFeatures or its end.
    void addFeature(std::unique_ptr<ZELM::_FeatCommon<double>> feature);
    void clearFeatures();
    const FeatureList& getFeatures() const { return features_; }
    // Each record's glyph, chosen by its key.
    void drawFeature(const FeatureList& features);
    // Lines between the centres of the 1st and 2nd, 3rd and 4th ... record.
    void drawFeatureLinks();

    // Point tags: the document's list, never changed or freed here.
    void setPointTags(const PointTagList* tags) { pointTags_ = tags; }
    void drawPointTags();

    // The scan point nearest to the line of sight through window position (x, y), y counted upwards;
    // its normal goes to `normal`. With no points it is the origin. Nothing is picked (no value) when the
    // window position cannot be unprojected or the line of sight has no direction.
    std::optional<ZELM::MathVector> pickPoint(int x, int y, ZELM::MathVector& normal, bool recentre);

    // The hook of the extraction's intermediate results; it keeps nothing.
    void addTemporaryPoint(const ZELM::MathVector& point, int size, COLORREF colour);
    void clearTemporaryPoints() { temporaryPoints_.clear(); }

    void drawText(const std::string& text, const ZELM::MathVector& position, COLORREF colour);
    void drawLine(const ZELM::MathVector& from, const ZELM::MathVector& to, COLORREF colour);
    void drawLabelledLine(const std::string& text, const ZELM::MathVector& position,
                          const ZELM::MathVector& offset, COLORREF colour);
    // A marked centre and an arc of the circle about `normal`, from the start to the end angle (radians),
    // measured from `reference` (or an axis when the reference lies near the normal).
    void drawArc(const ZELM::_GeoPoint<double>& centre, const ZELM::MathVector& normal,
                 const ZELM::MathVector& reference, double radius, double start, double end, COLORREF colour);

    // Read access for the document and for tests.
    std::size_t getPointCount() const { return pointCount_; }
    const std::vector<double>& getVertices() const { return vertices_; }
    const std::vector<double>& getNormals() const { return normals_; }
    const std::vector<unsigned char>& getColours() const { return colours_; }
    double getSceneSize() const { return sceneSize_; }
    const ZELM::MathVector& getSceneCentre() const { return sceneCentre_; }
    const ZELM::MathVector& getBoxMinimum() const { return boxMinimum_; }
    const ZELM::MathVector& getBoxMaximum() const { return boxMaximum_; }
    const ZELM::MathVector& getViewDirection() const { return viewDirection_; }
    const ZELM::MathVector& getUpVector() const { return upVector_; }
    const ZELM::MathVector& getEye() const { return eye_; }
    double getZoom() const { return zoom_; }
    double getDeviationMinimum() const { return deviationMinimum_; }
    double getDeviationMaximum() const { return deviationMaximum_; }

    // Display settings, read and written directly by the document's commands and the view.
    int pointSize = 2;
    double markerLength = 5000.0;
    COLORREF backgroundColor = rgbColor(0, 0, 100);
    COLORREF pointColor = rgbColor(120, 120, 110);
    bool automaticColoring = true;
    int colorMode = 0; // 0 by scan set, 1 by Z
    bool interacting = false;
    bool fastRendering = false;
    bool perspective = false;
    bool shading = true;

private:
    struct TemporaryPoint {
        ZELM::MathVector point;
        int size = 3;
        ZELM::MathVector colour{1.0, 0.0, 0.0};
    };

    // Array building (no GL).
    std::size_t countPoints(const ScanSetList& sets) const;
    void computeExtent(const ScanSetList& sets, bool recentre);
    void fillGeometry(const ScanSetList& sets);
    void fillColours(const ScanSetList& sets);
    void pointColour(const ZELM::_ScanPoint<double>& point, int setNumber, unsigned char* rgb) const;
    bool deviationColour(const ZELM::_ScanPoint<double>& point, unsigned char* rgb) const;

    // Drawing steps.
    void buildFontLists();
    void setProjection(double aspect, double d, double r);
    void placeCamera(double r);
    void drawAxisTriad(double d);
    void drawPoints();
    void drawFeatures();

    // One glyph per feature key.
    void drawHole(const ZELM::_FeatCommon<double>& feature);
    void drawRoundSlot(const ZELM::_FeatCommon<double>& feature);
    void drawSquareSlot(const ZELM::_FeatCommon<double>& feature);
    void drawCorner(const ZELM::_FeatCommon<double>& feature);
    void drawEdge(const ZELM::_FeatCommon<double>& feature);
    void drawCylinder(const ZELM::_FeatCommon<double>& feature);
    void drawSphere(const ZELM::_FeatCommon<double>& feature);
    void drawGapFlush(const ZELM::_FeatCommon<double>& feature);
    void drawMinRange(const ZELM::_FeatCommon<double>& feature);
    void drawLineRange(const ZELM::_FeatCommon<double>& feature);
    void drawOrientationOnly(const ZELM::_FeatCommon<double>& feature);

    double sceneSize_ = 0.0;
    ZELM::MathVector sceneCentre_{0.0, 0.0, 0.0};
    ZELM::MathVector boxMinimum_{1e15, 1e15, 1e15};
    ZELM::MathVector boxMaximum_{-1e15, -1e15, -1e15};
    ZELM::MathVector viewDirection_{0.0, 0.0, 1.0};
    ZELM::MathVector upVector_{0.0, 1.0, 0.0};
    std::size_t pointCount_ = 0;
    std::vector<double> normals_;
    std::vector<double> vertices_;
    std::vector<unsigned char> colours_;
    ZELM::MathVector eye_{0.0, 0.0, 0.0};
    FeatureList features_;
    double zoom_ = 1.0;
    const PointTagList* pointTags_ = nullptr;
    std::list<TemporaryPoint> temporaryPoints_;
    double deviationMinimum_ = 0.0;
    double deviationMaximum_ = 0.0;
    std::unique_ptr<CBallController> ballController_;
    bool glReady_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    SwapCallback swap_;
};
