#pragma once

#include <list>
#include <memory>
#include <vector>

#include "core/math_vector.h"
#include "core/scan_set.h"

// Small hand-made scan sets for the renderer's tests: one surface per entry, one frame per line; an
// empty line becomes a frame without a scan line.
using LinePoints = std::vector<ZELM::MathVector>;
using SurfacePoints = std::vector<LinePoints>;

std::unique_ptr<ZELM::_ScanSet<double>> makeScanSet(const std::vector<SurfacePoints>& surfaces);

// Owns the sets and hands out the list the renderer takes.
class ScanSetListHolder {
public:
    ~ScanSetListHolder();
    ZELM::_ScanSet<double>* add(std::unique_ptr<ZELM::_ScanSet<double>> set);
    const std::list<ZELM::_ScanSet<double>*>& list() const { return list_; }

private:
    std::list<ZELM::_ScanSet<double>*> list_;
};
