// The vertex search keeps sliding sums and passes over stretches a probe cannot stop in; the plain search
// fits every reference stretch afresh and probes every point. Both must pick the same vertex and leave the
// same reference line, or raise the same error, on every profile.
#include "fit/vertex_point.h"
#include "fit/vertex_profile_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "errors/rv_exception.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"
#include "tests/fit/vertex_point_reference.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// About a metre from the origin, and two kilometres out, where the rounding of the coordinates comes near
// any fixed margin the shortcuts might keep.
const TiltedFrame kMetre = TiltedFrame::make(MathVector(612345.0, -387654.0, 731234.0), 0.35, -0.6);
const TiltedFrame kTwoKilometres =
    TiltedFrame::make(MathVector(1234567890.0, -987654321.0, 1345678901.0), -0.45, 0.3);
const std::pair<const char*, const TiltedFrame*> kFrames[] = {{"Metre", &kMetre},
                                                              {"TwoKilometres", &kTwoKilometres}};

struct SearchArgs {
    double probeOffset, segmentLength, depth, maxStep, tolerance;
};

// A panel, then a drop of `drop` over `wall` along u (0: a gap with nothing seen in it) and a second panel;
// noise along w, and every `spikeEvery`-th point (with the `spikeRun` - 1 points after it) moved `spike`
// along w.
Points panelProfile(const TiltedFrame& frame, double spacing, double panel, double wall, double drop,
                    double gap, double sigma, int spikeEvery = 0, double spike = 0.0, int spikeRun = 1) {
    Noise noise(sigma, 4242u);
    Points points;
    int index = 0;
    const auto push = [&](double u, double w) {
        const double outlier = spikeEvery > 0 && ++index % spikeEvery < spikeRun ? spike : 0.0;
        points.push_back(frame.at(u, 0.0, w + noise.next() + outlier));
    };
    for (double u = 0.0; u <= panel; u += spacing)
        push(u, 0.0);
    if (wall > 0.0)
        for (double u = spacing; u < wall; u += spacing)
            push(panel + u, -drop * u / wall);
    for (double u = panel + wall + gap; u <= 2.0 * panel + wall + gap; u += spacing)
        push(u, -drop);
    return points;
}

// Two panels whose borders round down on quarter circles of the radius into a gap between walls `gap`
// apart, the samples `offset` along u off the grid; with a floor depth, a floor that far below the panels
// seen between the walls. Noise along w.
Points roundedProfile(const TiltedFrame& frame, double spacing, double radius, double gap, double floorDepth,
                      double offset, double sigma) {
    Noise noise(sigma, 4243u);
    const double panel = 9000.0;
    const auto below = [&](double inside) {
        return inside >= radius ? 0.0
                                : radius - std::sqrt(radius * radius - (radius - inside) * (radius - inside));
    };
    Points points;
    for (double u = -offset; u <= 2.0 * panel + gap; u += spacing) {
        double w;
        if (u <= panel)
            w = -below(panel - u);
        else if (u >= panel + gap)
            w = -below(u - panel - gap);
        else if (floorDepth > 0.0)
            w = -floorDepth;
        else
            continue;
        points.push_back(frame.at(u, 0.0, w + noise.next()));
    }
    return points;
}

// A panel, then a wall seen almost face on down to a floor: its samples fall `fall` each while stepping
// `sway` back and forth along u, the last of them `lastFall`, each step as flat as a floor's, while the wall
// they make turns sharply off the panel. No noise: the floor band is a fifth of the tolerance.
Points swayingWallProfile(const TiltedFrame& frame, double spacing, double panel, double sway, double fall,
                          int falls, double lastFall) {
    Points points;
    for (double u = 0.0; u <= panel; u += spacing)
        points.push_back(frame.at(u, 0.0, 0.0));
    double w = 0.0;
    for (int k = 1; k <= falls + 1; ++k) {
        w -= k <= falls ? fall : lastFall;
        points.push_back(frame.at(panel + (k % 2 == 1 ? sway : 0.0), 0.0, w));
    }
    const double foot = panel + (falls % 2 == 0 ? sway : 0.0);
    for (double u = spacing; u <= panel; u += spacing)
        points.push_back(frame.at(foot + u, 0.0, w));
    return points;
}

struct EqualityCase {
    const char* name;
    std::function<Points(const TiltedFrame&)> profile;
    SearchArgs args;
};

const EqualityCase kCases[] = {
    {"GapWithNoise",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 3000.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"StepDownAtSixtyDegrees",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 1155.0, 2000.0, 0.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"SteepWallOverAFloor",
     [](const TiltedFrame& f) { return panelProfile(f, 50.0, 9000.0, 200.0, 3000.0, 0.0, 2.0); },
     {300.0, 3500.0, 1500.0, 600.0, 50.0}},
    {"WallOverAFloorWithinTheMaximumStep",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 800.0, 100.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"ShallowWallOverAFloor",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 300.0, 100.0, 5.0, 41, 900.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"SteepBevelIntoAGap",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 300.0, 1000.0, 2000.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"LongSteepBevelIntoAGap",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 1000.0, 3000.0, 2000.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // A slope down to a floor just past the contact depth (800 below the panel): whole blocks of the
    // floor lie barely beyond it.
    {"FloorJustPastTheContactDepth",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 1000.0, 840.0, 0.0, 2.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"GentleSlopeHasNoVertex",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 4000.0, 1000.0, 0.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"OutlierSpikes",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 3000.0, 5.0, 37, 1500.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"PairedOutlierSpikes",
     [](const TiltedFrame& f) {
         return panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 3000.0, 5.0, 53, 1500.0, 2);
     },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // A gap of six samples, shorter than the maximum step: only its step along the line tells it.
    {"NarrowGapWithinTheMaximumStep",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 500.0, 5.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // Stray samples a little off the surface, seen at an angle: each steps back along the line and down
    // by less than the maximum step, then on by three spacings, a gap step.
    {"SidewaysStraysOnAGap",
     [](const TiltedFrame& f) {
         Points points = panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 3000.0, 5.0);
         for (std::size_t i = 29; i < points.size(); i += 43)
             points[i] = points[i] - f.u * 200.0 - f.w * 300.0;
         return points;
     },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // A rounding that still steepens where it lands on a floor just below its foot: on from the floor.
    {"RoundingLandingOnAFloor",
     [](const TiltedFrame& f) { return roundedProfile(f, 100.0, 1000.0, 2000.0, 1100.0, 13.0, 2.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // Roundings on both sides of a gap narrower than the maximum step: the profile leaps onto the far
    // rounding and rises, no floor.
    {"RoundingsAcrossANarrowGap",
     [](const TiltedFrame& f) { return roundedProfile(f, 100.0, 1500.0, 450.0, 0.0, 13.0, 2.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    // Every step from the reference segment's end down the wall is a floor step: no floor to land on.
    {"SwayingWallOfFloorSteps",
     [](const TiltedFrame& f) { return swayingWallProfile(f, 100.0, 9000.0, 40.0, 12.0, 60, 18.0); },
     {600.0, 3500.0, 1500.0, 1200.0, 100.0}},
    {"DenseLine",
     [](const TiltedFrame& f) { return panelProfile(f, 1.0, 9000.0, 0.0, 500.0, 1000.0, 0.05); },
     {6.0, 3500.0, 1500.0, 12.0, 1.0}},
    {"ShortSegments",
     [](const TiltedFrame& f) { return panelProfile(f, 100.0, 9000.0, 0.0, 0.0, 3000.0, 5.0); },
     {600.0, 10.0, 1500.0, 1200.0, 100.0}},
};

struct Found {
    std::optional<_GeoPoint<double>> vertex;
    _GeoLine<double> reference;
    std::string error;
};

Found search(const std::function<_GeoPoint<double>(_GeoLine<double>&)>& find) {
    Found found;
    try {
        found.vertex = find(found.reference);
    } catch (const EFeatInsufficientData& e) {
        found.error = e.what();
    }
    return found;
}

void expectClose(const MathVector& a, const MathVector& b, double scale) {
    EXPECT_LE((a - b).length(), 1e-9 * scale) << a.x << " " << a.y << " " << a.z;
}

class VertexSearchEquality
    : public ::testing::TestWithParam<std::tuple<EqualityCase, std::pair<const char*, const TiltedFrame*>>> {
};

TEST_P(VertexSearchEquality, MatchesThePlainSearch) {
    const auto& [c, frame] = GetParam();
    auto line = makeFitLine(c.profile(*frame.second));
    const SearchArgs& a = c.args;
    for (const bool fromEnd : {false, true}) {
        const Found fast = search([&](_GeoLine<double>& reference) {
            return _findVertexPoint(*line, a.probeOffset, a.segmentLength, a.depth, a.maxStep, a.tolerance,
                                    100, fromEnd, reference);
        });
        const Found plain = search([&](_GeoLine<double>& reference) {
            return referenceFindVertexPoint(*line, a.probeOffset, a.segmentLength, a.depth, a.maxStep,
                                            a.tolerance, 100, fromEnd, reference);
        });
        ASSERT_EQ(fast.error, plain.error) << fromEnd;
        ASSERT_EQ(fast.vertex.has_value(), plain.vertex.has_value()) << fromEnd;
        const double scale = frame.second->origin.length();
        if (fast.vertex)
            expectClose(fast.vertex->getCoordinates(), plain.vertex->getCoordinates(), scale);
        expectClose(fast.reference.getPoint().getCoordinates(), plain.reference.getPoint().getCoordinates(),
                    scale);
        expectClose(fast.reference.getDirection(), plain.reference.getDirection(), 1.0);
    }
}

// The table must take the search's own readings of a profile: one- and two-sample spikes removed from its
// copy, single samples behind a gap step removed, and a gap step shorter than the maximum step.
TEST(VertexSearchEqualityTable, TakesEverySpikeAndGapReading) {
    int singleSpikes = 0, pairedSpikes = 0, gapSpikes = 0, narrowGaps = 0;
    for (const EqualityCase& c : kCases) {
        const auto line = makeFitLine(c.profile(kMetre));
        std::vector<MathVector> positions;
        for (const _ScanPoint<double>* point : line->points)
            positions.push_back(point->getPoint().getCoordinates());
        std::vector<MathVector> kept = positions;
        _removeVertexSpikes(kept, c.args.maxStep);
        // Walk both together: each run of samples missing from the copy is one spike.
        for (std::size_t i = 0, k = 0; i < positions.size();) {
            if (k < kept.size() && (positions[i] - kept[k]).length() == 0.0) {
                ++i, ++k;
                continue;
            }
            std::size_t run = 0;
            while (i < positions.size() && !(k < kept.size() && (positions[i] - kept[k]).length() == 0.0))
                ++i, ++run;
            (run == 1 ? singleSpikes : pairedSpikes) += 1;
        }
        const std::size_t beforeGapSpikes = kept.size();
        _removeGapSpikes(kept, c.args.maxStep);
        gapSpikes += static_cast<int>(beforeGapSpikes - kept.size());
        const _GapSteps gaps(kept, c.args.maxStep);
        for (std::size_t w = 0; w + 1 < kept.size(); ++w)
            if (gaps.after(w) && (kept[w + 1] - kept[w]).length() <= c.args.maxStep)
                ++narrowGaps;
    }
    EXPECT_GT(singleSpikes, 0);
    EXPECT_GT(pairedSpikes, 0);
    EXPECT_GT(gapSpikes, 0);
    EXPECT_GT(narrowGaps, 0);
}

// The table must take the floor readings of a rounding still steepening where it levels out: landed on a
// floor, leapt onto the far rounding with no floor, and a floor run reaching back to the reference
// segment's end.
TEST(VertexSearchEqualityTable, TakesEveryFloorReading) {
    referenceFloorReadings() = FloorReadings();
    for (const EqualityCase& c : kCases) {
        for (const auto& [name, frame] : kFrames) {
            const auto line = makeFitLine(c.profile(*frame));
            const SearchArgs& a = c.args;
            for (const bool fromEnd : {false, true})
                search([&](_GeoLine<double>& reference) {
                    return referenceFindVertexPoint(*line, a.probeOffset, a.segmentLength, a.depth, a.maxStep,
                                                    a.tolerance, 100, fromEnd, reference);
                });
        }
    }
    EXPECT_GT(referenceFloorReadings().landed, 0);
    EXPECT_GT(referenceFloorReadings().noFloor, 0);
    EXPECT_GT(referenceFloorReadings().backToSegment, 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VertexSearchEquality,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kFrames)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).first;
                         });

} // namespace
