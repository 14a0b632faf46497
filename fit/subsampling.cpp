// Trace of scan lines too short for the sub-sampled fits.
#include "fit/subsampling.h"

#include <iostream>

namespace ZELM {

void _traceShortLine(std::size_t pointCount) {
    std::cout << "line size = " << pointCount << std::endl;
}

} // namespace ZELM
