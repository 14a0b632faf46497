#pragma once

namespace ZELM {

// What the last slot extraction of the calling thread spent, for benchmarks: iterations run and, for the
// all-edges road, the objective evaluations of its two minimiser passes in the last iteration.
struct SlotFitFigures {
    int iterations = 0;
    int evaluations[2] = {0, 0};
};

SlotFitFigures& _lastSlotFitFigures();

} // namespace ZELM
