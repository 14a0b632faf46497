#include "fit/fit_point_view.h"

#include <memory>

#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "platform/zelmscan/scan_sync.h"

namespace ZELM {

_FitPointView::_FitPointView() {
    auto surface = std::make_unique<_ScanSurface<double>>(1);
    auto frame = std::make_unique<_ScanFrame<double>>();
    auto line = std::make_unique<_ScanLine<double>>(0);
    line_ = line.get();
    frame->setScanLine(line.release());
    frame->getSync()->setState(FULL);
    surface->addFrame(frame.get());
    frame.release();
    surface->complete = 1;
    set_.surfaces.push_back(surface.get());
    surface.release();
}

} // namespace ZELM
