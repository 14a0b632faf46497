#pragma once

#include "core/geo_plane_box_vol.h"
#include "core/scan_set.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/prefiltered_volume_test.h"

namespace ZELM {

// The S-type corner's labels: points of its faces and bands, and points set aside.
constexpr int _kSTypeSelected = 100;
constexpr int _kSTypeAside = 1;

// The plane box volume's band test, with the same labels: the labelling passes over every point several
// times per extraction, so points clear of the band's edge are decided without a square root.
class _BandTest {
public:
    explicit _BandTest(const _GeoPlaneBoxVol<double>& band) : test_(band.getPlane(), band.getBandSize()) {}
    bool contains(const MathVector& p) const { return test_.isInside(_GeoPoint<double>(p)); }

private:
    _PrefilteredBandTest test_;
};

// A level stored only where it changes: storing an unchanged level still marks the point's memory as
// written, and on scans larger than the cache writing it back costs as much as reading it.
inline void _relabel(_FeatScanPoint<double>& point, int level) {
    if (point.level != level)
        point.level = level;
}

// Every point at minLevel or above labelled by the band test; every point then goes to `then`.
template <class Then>
void _labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band, bool outsideTest,
                int minLevel, Then&& then) {
    const _BandTest test(band);
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel)
            _relabel(point,
                     test.contains(_coordinates(point)) != outsideTest ? _kSTypeSelected : _kSTypeAside);
        then(point);
    });
}

void _labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band, bool outsideTest,
                int minLevel);

// Every point of the view at the level.
void _setLevel(_FitPointView& view, int level);

} // namespace ZELM
