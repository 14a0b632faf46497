#pragma once

// The scan-data commands' fixture: a document with scripted answers, and scans to run the filters, the
// overlap minimization and the volume selector on.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scan_set.h"
#include "tests/app/document_fixture.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

using Texts = std::vector<std::string>;

inline std::vector<MathVector> pointsOf(const _ScanSurface<double>& surface) {
    std::vector<MathVector> points;
    for (const auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                points.push_back(point->position().getCoordinates());
            }
        }
    }
    return points;
}

inline std::vector<MathVector> pointsOf(const CRVDataViewDoc::ScanSetList& sets) {
    std::vector<MathVector> points;
    for (const auto* set : sets) {
        for (const auto* surface : set->surfaces) {
            const auto more = pointsOf(*surface);
            points.insert(points.end(), more.begin(), more.end());
        }
    }
    return points;
}

class ScanDataCommandsTest : public DocumentTest {
protected:
    // One set of one surface: a line of nine points 100 um apart along x, the middle one 30 um up.
    void loadSpikeLine() {
        auto set = std::make_unique<_ScanSet<double>>(0);
        auto* surface = new _ScanSurface<double>();
        auto* frame = new _ScanFrame<double>();
        auto* line = new _ScanLine<double>(9);
        for (int i = 0; i < 9; ++i) {
            line->points[static_cast<std::size_t>(i)]->position().setCoordinates(100.0 * i, 0.0,
                                                                                 i == 4 ? 30.0 : 0.0);
        }
        frame->setScanLine(line);
        surface->addFrame(frame);
        set->surfaces.push_back(surface);
        doc_->scanSets().push_back(set.release());
        doc_->showScanSets();
    }

    std::vector<double> heights() const {
        std::vector<double> z;
        for (const MathVector& p : pointsOf(doc_->scanSets())) {
            z.push_back(p.z);
        }
        return z;
    }

    // Two scan sets of a flat square plate, 8 x 8 mm, each of `passes` surfaces; the second set lies
    // `gap` um above the first.
    void loadPlates(double gap, double pointSpacing, int passes) {
        const auto flat = [](double, double) -> std::optional<double> { return 0.0; };
        for (int k = 0; k < 2; ++k) {
            ScanOptions options;
            options.pose = makePose(0.0, 0.0, MathVector(0.0, 0.0, k * gap));
            options.pointSpacing = pointSpacing;
            options.lineSpacing = 200.0;
            options.surfaceCount = passes;
            doc_->scanSets().push_back(scanHeightField(4000.0, flat, options).release());
        }
        doc_->showScanSets();
    }

    // The box that tells of a command refused while the scan data are being changed.
    void expectRefusal() {
        ui_.expectMessage("The scan data are being changed (overlap minimization or a long filter); this "
                          "command was not run. Choose it again when that has ended.",
                          "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    }

    void expectOverlapDialog(const std::optional<Texts>& typed) {
        ui_.expectEdit("Overlap Minimization Parameters",
                       {"Scan Movement Limit", "0.500", "Max. Iterations", "3"}, typed);
    }

    void expectVolumeDialogs(const Texts& location, const Texts& direction, const Texts& size,
                             const Texts& side) {
        ui_.expectEdit("Volume Location",
                       {"Dx", "0.000000", "Dy", "0.000000", "Dz", "0.000000", "TYPE", "0.000000"}, location)
            .expectEdit("Volume direction", {"I", "0.000000", "J", "0.000000", "K", "1.000000"}, direction)
            .expectEdit("User Input", {"sr", "0.250"}, size)
            .expectEdit("User Input", {"Inside/outside", "0.0"}, side);
    }
};

} // namespace ZELM::testing_support
