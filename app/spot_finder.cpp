#include "app/spot_finder.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "app/replacing_file.h"
#include "app/user_interface.h"
#include "core/geo_point.h"
#include "core/math_vector.h"

namespace {

struct Peaks {
    std::uint32_t max1 = 0;
    std::uint32_t max2 = 0;
    int low = 0;
    int high = 0;
};

// The two largest counts; a tie keeps the earlier level.
Peaks findPeaks(const SpotHistogram& histogram) {
    Peaks peaks;
    int level1 = 0;
    int level2 = 0;
    for (int level = 0; level < 256; ++level) {
        const std::uint32_t count = histogram[level];
        if (count > peaks.max1) {
            peaks.max2 = peaks.max1;
            level2 = level1;
            peaks.max1 = count;
            level1 = level;
        } else if (count > peaks.max2) {
            peaks.max2 = count;
            level2 = level;
        }
    }
    peaks.low = std::min(level1, level2);
    peaks.high = std::max(level1, level2);
    return peaks;
}

struct Threshold {
    int level = 0;
    std::uint64_t sum = 0; // pixels gathered around the lower peak
};

// Widens a band about the lower peak (never reaching the upper one) until it holds more than 15000
// pixels; the threshold is where the band ends above the peak.
Threshold findThreshold(const SpotHistogram& histogram, const Peaks& peaks) {
    Threshold threshold{peaks.high, histogram[peaks.low]};
    for (int k = 1; k <= 254; ++k) {
        if (peaks.low - k >= 0)
            threshold.sum += histogram[peaks.low - k];
        if (peaks.low + k < peaks.high)
            threshold.sum += histogram[peaks.low + k];
        if (threshold.sum > 15000) {
            threshold.level = peaks.low + k < peaks.high - 1 ? peaks.low + k : peaks.high - 1;
            break;
        }
    }
    return threshold;
}

// The box counts its pixels inclusively, in signed arithmetic, so that a clean two-level image (where
// the two peaks hold every pixel) leaves a mean of 0 for the other levels instead of wrapping around.
bool spotFound(const Peaks& peaks, const Threshold& threshold, const ProcessingBox& box) {
    using Count = long long;
    const Count area = (Count(box.bottom) - box.top + 1) * (Count(box.right) - box.left + 1);
    const Count others = (area - peaks.max1 - peaks.max2) / 254;
    return peaks.high - peaks.low >= 85 && double(peaks.max1) >= 4.0 * double(others) &&
           double(peaks.max2) >= 2.5 * double(others) && threshold.sum >= 15000;
}

struct Centre {
    double row = 0.0;
    double column = 0.0;
    double quality = 0.0;
    long long pixels = 0;
};

// Pixels up to the threshold, weighted by their closeness to the lower peak.
Centre weightedCentre(const unsigned char* image, const ProcessingBox& box, int threshold, int low) {
    double sw = 0.0, sr = 0.0, sx = 0.0, sd = 0.0;
    Centre centre;
    for (int r = box.top; r <= box.bottom; ++r) {
        const unsigned char* row = image + std::size_t(r) * SPOT_IMAGE_COLUMNS;
        for (int x = box.left; x <= box.right; ++x) {
            const int v = row[x];
            if (v > threshold)
                continue;
            const int d = std::abs(low - v);
            const double w = 1.0 / (d + 1);
            sw += w;
            sr += w * r;
            sx += w * x;
            sd += d;
            ++centre.pixels;
        }
    }
    if (centre.pixels > 0) {
        centre.row = sr / sw;
        centre.column = sx / sw;
        centre.quality = 1.0 - (sd / 256.0) / double(centre.pixels);
    }
    return centre;
}

std::string fixed(double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

// Replaced whole or not at all, so a full disk never leaves half a histogram; a failure stays silent.
void writeHistogram(const SpotHistogram& histogram) {
    try {
        ReplacingFile file("histogram.dat");
        for (int level = 0; level < 256; ++level)
            file.stream() << std::to_string(level) << '\t' << std::to_string(histogram[level]) << '\n';
        file.commit();
    } catch (const SaveFailed&) {
    }
}

} // namespace

void _findSpot(LoaderHost& host, const unsigned char* image, const SpotHistogram& histogram,
               const ProcessingBox& box) {
    const Peaks peaks = findPeaks(histogram);
    Threshold threshold = findThreshold(histogram, peaks);
    if (!spotFound(peaks, threshold, box)) {
        host.userInterface().messageBox("Spot not found.", kApplicationTitle, MessageButtons::Ok);
        threshold.level = 0;
    }
    const Centre centre = weightedCentre(image, box, threshold.level, peaks.low);
    // Without a pixel there is no centre to tag or report.
    if (centre.pixels > 0) {
        host.addPointTag(MeasuredPoint(ZELM::_GeoPoint<double>(centre.row, centre.column, 255.0),
                                       ZELM::MathVector(0, 0, 1)));
        host.userInterface().messageBox("Center of spot: ( " + fixed(centre.row, 3) + ", " +
                                            fixed(centre.column, 3) +
                                            " ) Quality = " + fixed(centre.quality * 100.0, 1),
                                        kApplicationTitle, MessageButtons::Ok);
    }
    writeHistogram(histogram);
}
