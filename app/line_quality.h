#pragma once

#include <list>

namespace ZELM {
template <class T> class _ScanSet;
} // namespace ZELM

// Roughness of scan lines: how far each point lies from the mean of its neighbours, as a standard
// deviation per line.
struct LineQuality {
    int frames = 0;        // the lines long enough for the window
    double sigmaSum = 0.0; // the sum of their standard deviations (micrometres)

    // The mean line sigma; 0 when no line counted.
    double sigma() const { return frames > 0 ? sigmaSum / frames : 0.0; }
};

// Every line of more than 2 * window + 1 points of every surface of every set; each of its points with
// `window` neighbours on either side is compared with the mean of those 2 * window + 1 points.
LineQuality measureLineQuality(const std::list<ZELM::_ScanSet<double>*>& sets, int window);
