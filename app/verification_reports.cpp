/*
 * Formats the verification reports. Each report keeps lengths in micrometres and converts them to
 * the display unit only as it writes them, shows the text in a modal CMeasuredDlg, then writes it
 * to the log (showStatistics only when asked). The centre, distance and deviation reports read the
 * renderer's results in the renderer's order; the ball-bar report reads results by scan-set
 * position. LengthSums gathers the count, sum, sum of squares and maximum in one pass, so the mean
 * and sample deviation need no stored lengths.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/c_locale_text.h"
#include "app/measured_dlg.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "feature/feat_common.h"

namespace {

// The location of a result: the sphere's, hole's and vertex corner's centre alike.
const ZELM::_GeoPoint<double>& centreOf(const CRVDataViewDoc::Feature& result) {
    return result.getLocation();
}

// Running sums of a report's lengths (micrometres).
struct LengthSums {
    int count = 0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double maximum = 0.0;

    // Only vector lengths are added, and they are never negative, so a maximum that starts at 0 is
    // reached by the first length.
    void add(double length) {
        ++count;
        sum += length;
        sumOfSquares += length * length;
        if (length > maximum) {
            maximum = length;
        }
    }
    // With nothing summed the average reads 0 rather than 0 / 0.
    double mean() const { return count > 0 ? sum / count : 0.0; }
    // Rounding can make the radicand slightly negative; it is clamped so no report shows NaN.
    double sigma() const {
        // A single length has no spread: a count below 2 gives 0 rather than a division by zero.
        if (count < 2) {
            return 0.0;
        }
        // Gives the sample deviation from the sums: for 1, 2 and 3, a sum of 6 and squares of 14
        // give (14 - 36 / 3) / 2 = 1, so sigma is 1.
        return std::sqrt(std::max(0.0, (sumOfSquares - sum * sum / count) / (count - 1)));
    }
};

} // namespace

void CRVDataViewDoc::showStatistics(const ZELM::MathStat<double>& stat, const std::string& title,
                                    const std::string& label, bool withMean, bool toLog) {
    const std::string unit = unitName();
    const char* u = unit.c_str();
    const int points = static_cast<int>(stat.getSampleSize());
    const double averageError = toDisplayUnits(stat.getAverageError());
    const double sigmaError = toDisplayUnits(stat.getOneSigmaError());
    const double maxError = toDisplayUnits(stat.getMaxError());
    CMeasuredDlg box(ui_);
    // With the mean, the label heads the average line ("Radius" from the fit commands); without
    // it, a fixed not-available text and 0.0 take that place.
    if (withMean) {
        box.m_text =
            cFormat("%s:\r\n\r\n%s Statistics:\r\n Avg. %5s = %8.3lf %s\r\n\r\n Total Points  = %6d\r\n\r\n "
                    "Avg. Error    = %6.3lf %s\r\n 1-sigma Error = %6.3lf %s\r\n Max Error     = %6.3lf "
                    "%s\r\n",
                    title.c_str(), label.c_str(), label.c_str(), toDisplayUnits(stat.getMeanValue()), u,
                    points, averageError, u, sigmaError, u, maxError, u);
    } else {
        box.m_text =
            cFormat("%s:\r\n\r\n%s Statistics:\r\n %s%.1lf %s\r\n\r\n Total Points  = %6d\r\n\r\n Avg. "
                    "Error    = %6.3lf %s\r\n 1-sigma Error = %6.3lf %s\r\n Max Error     = %6.3lf %s\r\n",
                    title.c_str(), label.c_str(), "Avg. Value = (N/A) ", 0.0, u, points, averageError, u,
                    sigmaError, u, maxError, u);
    }
    box.doModal();
    // The log gets the text only after doModal returns.
    if (toLog) {
        writeLog(box.m_text);
    }
}

void CRVDataViewDoc::showCenterStatistics(const ZELM::_GeoPoint<double>& reference) {
    const GLDataContainer::FeatureList& results = renderer_->getFeatures();
    LengthSums deviations;
    // The first displayed result is the merged fit itself.
    for (std::size_t i = 1; i < results.size(); ++i) {
        // Each deviation is the straight distance from the reference to a set's centre, kept in
        // micrometres until it is printed.
        deviations.add((reference - centreOf(*results[i])).length());
    }
    const std::string unit = unitName();
    const char* u = unit.c_str();
    CMeasuredDlg box(ui_);
    // The X, Y and Z printed are the reference passed in, not a mean of the set centres.
    box.m_text =
        cFormat("Feature center statistics:\r\n\r\nNumber of Features = %d\r\n\r\nAverage Center of "
                "Feature:\r\n   X = %9.3lf %s\r\n   Y = %9.3lf %s\r\n   Z = %9.3lf %s\r\n\r\nDeviation:\r\n "
                "  Average = %6.3lf %s\r\n   1-sigma = %6.3lf %s\r\n   Maximum = %6.3lf %s\r\n",
                deviations.count, toDisplayUnits(reference.x()), u, toDisplayUnits(reference.y()), u,
                toDisplayUnits(reference.z()), u, toDisplayUnits(deviations.mean()), u,
                toDisplayUnits(deviations.sigma()), u, toDisplayUnits(deviations.maximum), u);
    box.doModal();
    writeLog(box.m_text);
}

void CRVDataViewDoc::showFeatureCenters() {
    const std::string unit = unitName();
    std::string boxText =
        cFormat("Feature Center Positions (%s):\r\n\r\n        X        Y        Z\r\n", unit.c_str());
    std::string logText =
        cFormat("Feature Center Positions (%s):\n\n        X        Y        Z\n", unit.c_str());
    int k = 0;
    // Results are numbered from C1 in the renderer's order, the same numbers the distance report
    // uses.
    for (const auto& result : renderer_->getFeatures()) {
        ++k;
        const ZELM::_GeoPoint<double>& c = centreOf(*result);
        const double x = toDisplayUnits(c.x());
        const double y = toDisplayUnits(c.y());
        const double z = toDisplayUnits(c.z());
        // The box and the log get the same figures with different line ends.
        boxText += cFormat("C%d =%8.3lf %8.3lf %8.3lf\r\n", k, x, y, z);
        logText += cFormat("C%d =%8.3lf %8.3lf %8.3lf\n", k, x, y, z);
    }
    CMeasuredDlg box(ui_);
    box.m_text = boxText;
    box.doModal();
    writeLog(logText);
}

void CRVDataViewDoc::showDistanceStatistics() {
    struct DistanceEntry {
        double distance;
        int first;
        int second;
    };
    const GLDataContainer::FeatureList& results = renderer_->getFeatures();
    std::vector<DistanceEntry> entries;
    // Takes each unordered pair once: 4 results give 6 distances, <1,2> through <3,4>, numbered
    // from 1 as in showFeatureCenters.
    for (std::size_t i = 0; i < results.size(); ++i) {
        for (std::size_t j = i + 1; j < results.size(); ++j) {
            entries.push_back({(centreOf(*results[i]) - centreOf(*results[j])).length(),
                               static_cast<int>(i + 1), static_cast<int>(j + 1)});
        }
    }
    const std::string unit = unitName();
    const char* u = unit.c_str();
    std::string boxText;
    std::string logText;
    LengthSums distances;
    for (const DistanceEntry& entry : entries) {
        const double shown = toDisplayUnits(entry.distance);
        boxText += cFormat("Distance<%d,%d> =%8.3lf %s\r\n", entry.first, entry.second, shown, u);
        logText += cFormat("Distance<%d,%d> =%8.3lf %s\n", entry.first, entry.second, shown, u);
        // The sums stay in micrometres; only the summary figures are converted.
        distances.add(entry.distance);
    }
    const double sigma = distances.sigma();
    // 3-sigma is three times the sample deviation. With no results the count, average and maximum
    // read 0, and with fewer than two distances the spread figures read 0.
    const std::string summary = cFormat(
        "\r\nDistance statistics:\r\n\r\n  No. of distances = %d\r\n\r\n  Average = %6.3lf %s\r\n  1-sigma = "
        "%6.3lf %s\r\n  3-sigma = %6.3lf %s\r\n  Maximum = %6.3lf %s\r\n",
        distances.count, toDisplayUnits(distances.mean()), u, toDisplayUnits(sigma), u,
        toDisplayUnits(3.0 * sigma), u, toDisplayUnits(distances.maximum), u);
    boxText += summary;
    logText += summary;
    CMeasuredDlg box(ui_);
    box.m_text = boxText;
    box.doModal();
    writeLog(logText);
}

// Pairs here follow the renderer's list order rather than scan-set positions.
void CRVDataViewDoc::showBallBarLengths(double nominal) {
    std::vector<const Feature*> results;
    for (const auto& result : renderer_->getFeatures()) {
        results.push_back(result.get());
    }
    showBallBarLengths(nominal, results);
}

// Balls pair by scan-set position (sets 1 and 2, 3 and 4, ...): a set without a result leaves its own bar
// unmeasured and never pairs the balls after it wrongly. A last unpaired set is left out.
void CRVDataViewDoc::showBallBarLengths(double nominal, const std::vector<const Feature*>& resultsBySet) {
    const std::string unit = unitName();
    const char* u = unit.c_str();
    std::string boxText =
        cFormat("Bar Length:\r\n   Nominal   = %9.3lf %s\r\n\r\n", toDisplayUnits(nominal), u);
    std::string logText = cFormat("Bar Length:\n   Nominal   = %9.3lf %s\n\n", toDisplayUnits(nominal), u);
    int bar = 0;
    // Stops when fewer than two entries remain; first never passes the size, so the unsigned
    // subtraction cannot wrap. For example, 5 sets give bars 1 and 2 and leave set 5 out.
    for (std::size_t first = 0; resultsBySet.size() - first >= 2; first += 2) {
        ++bar;
        const Feature* one = resultsBySet[first];
        const Feature* two = resultsBySet[first + 1];
        if (one == nullptr || two == nullptr) {
            // Names the first missing set, counted from 1: a null at index 2 reports set 3 in bar
            // 2.
            const int failed = static_cast<int>(one == nullptr ? first : first + 1) + 1;
            boxText +=
                cFormat("Length %d\r\n   Not measured: no ball found in scan set %d\r\n\r\n", bar, failed);
            logText += cFormat("Length %d\n   Not measured: no ball found in scan set %d\n\n", bar, failed);
            continue;
        }
        // The actual length is the distance between the two centres; the deviation is actual minus
        // nominal, and both are in micrometres until converted.
        const double length = (centreOf(*one) - centreOf(*two)).length();
        const double actual = toDisplayUnits(length);
        const double deviation = toDisplayUnits(length - nominal);
        boxText += cFormat("Length %d\r\n   Actual    = %9.3lf %s\r\n   Dev.      = %9.3lf %s\r\n\r\n", bar,
                           actual, u, deviation, u);
        logText += cFormat("Length %d\n   Actual    = %9.3lf %s\n   Dev.      = %9.3lf %s\n\n", bar, actual,
                           u, deviation, u);
    }
    CMeasuredDlg box(ui_);
    box.m_text = boxText;
    box.doModal();
    writeLog(logText);
}
