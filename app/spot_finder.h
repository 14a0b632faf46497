#pragma once

#include <array>
#include <cstdint>

#include "app/loader_host.h"

// A processing box of an image; every bound is inclusive (rows top to bottom, columns left to right).
struct ProcessingBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Counts of the grey levels 0 to 255 inside the box.
using SpotHistogram = std::array<std::uint32_t, 256>;

// Bytes per row of the images the spot finder reads.
constexpr int SPOT_IMAGE_COLUMNS = 768;

// Finds the dark spot of the box: the two main grey-level populations give a threshold next to the
// lower one, and the pixels up to it give a weighted centre, which becomes a point tag (row, column,
// 255) and is reported with a quality figure. The histogram is written to "histogram.dat" in the
// working directory.
void _findSpot(LoaderHost& host, const unsigned char* image, const SpotHistogram& histogram,
               const ProcessingBox& box);
