#include "app/sphere_deviation_colouring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "core/scan_set.h"
#include "feature/feat_sphere.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "platform/zelmscan/scan_sync.h"

namespace {

using Point = ZELM::_ScanPoint<double>;
using Surface = ZELM::_ScanSurface<double>;
using Deviation = ZELM::ScanPointExtData<double>;

// Every point of the surfaces in walking order. The frame vector is read under one read guard; frames
// not filled yet are not waited for (nothing can fill them while the user-interface thread walks).
template <class Visit> void forEachPoint(const std::vector<Surface*>& surfaces, Visit&& visit) {
    for (const Surface* surface : surfaces) {
        const ZELM::ScanSurfaceReadSyncGuard read(surface->sync);
        for (const ZELM::_ScanFrame<double>* frame : surface->frames) {
            if (!frame->hasScanLine()) {
                continue;
            }
            for (Point* point : frame->getScanLine()->points) {
                visit(*point);
            }
        }
    }
}

// A repeated colouring finds the item of the first one and overwrites it.
void storeDeviation(Point& point, double deviation) {
    ZELM::ExtensionList* list = point.extensionList();
    if (!list) {
        point.ensureExtensionList(nullptr);
        list = point.extensionList();
    }
    if (ZELM::ExtensionItem* item = list->lookupItem(ZELM::ScanPointExtDataKey)) {
        if (auto* data = dynamic_cast<Deviation*>(item)) {
            data->setData(deviation);
            return;
        }
        list->removeItem(ZELM::ScanPointExtDataKey);
    }
    Deviation* data = Deviation::create();
    data->setData(deviation);
    list->addItem(data);
}

// A point without a deviation of this colouring must not show the colour of an earlier one.
void dropDeviation(Point& point) {
    ZELM::ExtensionList* list = point.extensionList();
    if (list && list->lookupItem(ZELM::ScanPointExtDataKey)) {
        list->removeItem(ZELM::ScanPointExtDataKey);
    }
}

} // namespace

std::pair<float, float> colourBySphereDeviation(const std::vector<Surface*>& surfaces,
                                                const ZELM::MathVector& centre, double radius) {
    float minimum = 0.0f;
    float maximum = 0.0f;
    forEachPoint(surfaces, [&](Point& point) {
        // Truncated in double: a NaN point must not turn into the lowest int and flatten every colour.
        const double deviation = std::trunc((point.position().getCoordinates() - centre).length() - radius);
        if (!std::isfinite(deviation)) {
            dropDeviation(point);
            return;
        }
        const float d = static_cast<float>(deviation);
        minimum = std::min(minimum, d);
        maximum = std::max(maximum, d);
        storeDeviation(point, deviation);
    });
    return {minimum, maximum};
}

void dropSphereDeviations(const std::vector<Surface*>& surfaces) {
    forEachPoint(surfaces, dropDeviation);
}

std::pair<float, float> CRVDataViewDoc::colourBySphereDeviation(const ScanSet& set,
                                                                const ZELM::_GeoPoint<double>& centre,
                                                                double radius) {
    return ::colourBySphereDeviation(set.surfaces, centre.getCoordinates(), radius);
}

// The merged set is a copy of the first surface of every set: its points are coloured where the
// renderer reads them, on the document's own surfaces, in merge order.
void CRVDataViewDoc::showSphereDeviations(const Feature& result, bool merged) {
    std::vector<Surface*> walked;
    if (merged) {
        for (const ScanSet* set : scanSets_) {
            if (!set->surfaces.empty()) {
                walked.push_back(set->surfaces.front());
            }
        }
    } else {
        walked = scanSets_.front()->surfaces;
    }
    const double radius = dynamic_cast<const ZELM::_FeatSphere<double>&>(result).getRadius();
    const auto [minimum, maximum] =
        ::colourBySphereDeviation(walked, result.getLocation().getCoordinates(), radius);
    std::vector<Surface*> others;
    for (const ScanSet* set : scanSets_) {
        for (Surface* surface : set->surfaces) {
            if (std::find(walked.begin(), walked.end(), surface) == walked.end()) {
                others.push_back(surface);
            }
        }
    }
    dropSphereDeviations(others);
    renderer_->setZRange(minimum, maximum);
    renderer_->buildVertexArrays(scanSets_, false, true);
    ui_.updateAllViews();
}
