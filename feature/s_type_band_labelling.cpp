// S-type band labelling: the corner's points labelled by plane bands and views, storing only changed levels.
#include "feature/s_type_band_labelling.h"

namespace ZELM {

void _labelBand(const _ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band, bool outsideTest,
                int minLevel) {
    _labelBand(set, band, outsideTest, minLevel, [](const _FeatScanPoint<double>&) {});
}

void _setLevel(_FitPointView& view, int level) {
    _forEachFitPoint(view.set(), [&](_FeatScanPoint<double>& point) { _relabel(point, level); });
}

} // namespace ZELM
