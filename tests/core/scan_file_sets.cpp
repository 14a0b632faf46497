/*
 * Converts between scan sets and plain nested vectors of coordinates, so that tests can build a
 * set from a literal shape and compare a set's contents with ==. makeSet walks a SetShape down
 * through surfaces, frames and points. Each new object is held in a unique_ptr until its parent
 * takes it. shapeOf walks a set back up in the same order. frameInfoOf and addFrameInfo read and
 * attach the LMScanFrameInfo item of one frame, addressed by surface and frame index. PrintTo lets
 * gtest print a FrameShape in failure messages.
 */
#include "tests/core/scan_file_sets.h"

#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_point.h"
#include "core/scan_surface.h"
#include "platform/zelmscan/lm_scan_frame_info.h"
#include "platform/zelmutil/extension_errors.h"

namespace orbisk_test {

using namespace ZELM;

std::unique_ptr<_ScanSet<double>> makeSet(const SetShape& shape) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const SurfaceShape& surfaceShape : shape) {
        auto surface = std::make_unique<_ScanSurface<double>>(0u);
        for (const FrameShape& frameShape : surfaceShape) {
            auto frame = std::make_unique<_ScanFrame<double>>();
            if (frameShape.hasLine) {
                // The line is built with exactly as many points as the shape lists, and each
                // point's coordinates are then overwritten in place; a shape with two points gives
                // a two-point line.
                auto line =
                    std::make_unique<_ScanLine<double>>(static_cast<unsigned>(frameShape.points.size()));
                for (std::size_t i = 0; i < frameShape.points.size(); ++i) {
                    const Point3& p = frameShape.points[i];
                    line->points[i]->position().setCoordinates(p[0], p[1], p[2]);
                }
                frame->setScanLine(line.release());
            }
            // The frame is released only after addFrame returns. If addFrame throws, as it does on
            // a complete surface, the unique_ptr still deletes the frame.
            surface->addFrame(frame.get());
            frame.release();
        }
        // The surface is marked complete only after all its frames are added, because addFrame on
        // a complete surface throws.
        surface->complete = 1;
        set->surfaces.push_back(surface.release());
    }
    return set;
}

SetShape shapeOf(const _ScanSet<double>& set) {
    SetShape shape;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        SurfaceShape& surfaceShape = shape.emplace_back();
        // Frames are reached through at(), which can wait on an incomplete surface; this is why
        // the header requires complete surfaces.
        for (int i = 0; i < surface->size(); ++i) {
            const _ScanFrame<double>* frame = surface->at(i);
            // A frame without a line keeps an empty point list, as noLine() builds it, so ==
            // compares the two as equal.
            FrameShape& frameShape = surfaceShape.emplace_back(FrameShape{frame->hasScanLine(), {}});
            if (!frame->hasScanLine())
                continue;
            for (const _ScanPoint<double>* point : frame->getScanLine()->points) {
                const _GeoPoint<double>& at = point->position();
                frameShape.points.push_back({at.x(), at.y(), at.z()});
            }
        }
    }
    return shape;
}

std::optional<FrameInfoShape> frameInfoOf(_ScanSet<double>& set, int surface, int frame) {
    try {
        // findItem throws EExtensionNotPresent when the frame has no such item, which is caught
        // below. An out-of-range surface or frame index is not caught here.
        const ExtensionItemHandle handle = set.surfaces.at(surface)->at(frame)->findItem(LMScanFrameInfoKey);
        // The cast gives null when the item's body is of another type, which also yields nullopt.
        const auto* info = dynamic_cast<const LMScanFrameInfo*>(handle.getBody());
        if (info == nullptr)
            return std::nullopt;
        FrameInfoShape shape{
            info->getName(), info->getFrameNumber(), info->getPointCount(), info->getFrameValue(), {}};
        for (std::size_t i = 0; i < shape.values.size(); ++i)
            shape.values[i] = info->getValues()[i];
        return shape;
    } catch (const EExtensionNotPresent&) {
        return std::nullopt;
    }
}

void addFrameInfo(_ScanSet<double>& set, int surface, int frame, const std::string& name,
                  const std::array<double, 6>& v) {
    // Only the name and the six values come from the caller; frame number, point count and frame
    // value are all passed as 0.
    set.surfaces.at(surface)->at(frame)->addItem(
        new LMScanFrameInfo(name, 0, 0, 0, v[0], v[1], v[2], v[3], v[4], v[5]));
}

// gtest finds PrintTo by argument-dependent lookup. A frame with the single point (1, 0, 0) prints
// as "{ (1, 0, 0) }".
void PrintTo(const FrameShape& frame, std::ostream* os) {
    if (!frame.hasLine) {
        *os << "(no line)";
        return;
    }
    *os << "{";
    for (const Point3& p : frame.points)
        *os << " (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    *os << " }";
}

} // namespace orbisk_test
