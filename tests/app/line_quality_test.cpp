#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/line_quality.h"
#include "core/scan_set.h"
#include "tests/app/document_fixture.h"

// "Line Quality" on hand-made scan lines whose answers follow from the definition.
namespace {

using Heights = std::vector<double>;

// One surface, one frame per line; point i of a line lies at x = 100 i with the given height.
std::unique_ptr<ZELM::_ScanSet<double>> linesOf(const std::vector<Heights>& lines) {
    auto set = std::make_unique<ZELM::_ScanSet<double>>();
    auto* surface = new ZELM::_ScanSurface<double>();
    set->surfaces.push_back(surface);
    for (const Heights& heights : lines) {
        auto* frame = new ZELM::_ScanFrame<double>();
        auto* line = new ZELM::_ScanLine<double>(0);
        for (std::size_t i = 0; i < heights.size(); ++i) {
            line->points.push_back(new ZELM::_ScanPoint<double>(100.0 * i, 5000.0, heights[i]));
        }
        frame->setScanLine(line);
        surface->frames.push_back(frame);
    }
    surface->frames.push_back(new ZELM::_ScanFrame<double>()); // a frame without a line is passed over
    surface->complete = 1;
    return set;
}

const Heights kSpike{0.0, 0.0, 0.0, 0.0, 1400.0, 0.0, 0.0, 0.0};
const Heights kZigZag{0.0, 0.7, 0.0, 0.7, 0.0, 0.7, 0.0, 0.7};
const Heights kSeven(7, 1000.0);

class LineQualityTest : public DocumentTest {
protected:
    void add(const std::vector<Heights>& lines) { doc_->scanSets().push_back(linesOf(lines).release()); }
};

// With w = 3 a line of 8 points counts its points 3 and 4: their deviations are h/7 and 6h/7.
TEST_F(LineQualityTest, SpikeGivesFiveFourteenthsOfItsHeight) {
    add({kSpike, kSeven});
    const LineQuality quality = measureLineQuality(doc_->scanSets(), 3);
    EXPECT_EQ(quality.frames, 1);
    EXPECT_NEAR(quality.sigmaSum, 1400.0 * 5.0 / 14.0, 1e-9);
}

TEST_F(LineQualityTest, ZigZagNeverReadsNaN) {
    add({kZigZag});
    const LineQuality quality = measureLineQuality(doc_->scanSets(), 3);
    EXPECT_EQ(quality.frames, 1);
    EXPECT_FALSE(std::isnan(quality.sigmaSum));
    EXPECT_NEAR(quality.sigmaSum, 0.0, 1e-9);
}

struct BoxCase {
    const char* name;
    std::vector<std::vector<Heights>> sets;
    std::optional<std::vector<std::string>> typed; // nullopt: Cancel, which keeps 3
    std::string text;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class LineQualityBox : public LineQualityTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LineQualityBox, ShowsFramesAndMeanSigma) {
    const BoxCase& c = GetParam();
    for (const auto& lines : c.sets) {
        add(lines);
    }
    ui_.expectEdit("Average Window Size", {"Neighboring points each side", "3"}, c.typed)
        .expectResult(c.text);
    doc_->OnLineQuality();
    EXPECT_EQ(logEntries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineQualityBox,
    ::testing::Values(BoxCase{"Spike",
                              {{kSpike}},
                              std::vector<std::string>{"3"},
                              "Total frames:\r\n   1\r\n\r\nSigma =       0.5000 mm\r\n"},
                      // Two sets: the spike's 0.5 mm and a flat line's 0 average to 0.25 mm.
                      BoxCase{"TwoSets",
                              {{kSpike}, {Heights(9, 200.0)}},
                              std::nullopt,
                              "Total frames:\r\n   2\r\n\r\nSigma =       0.2500 mm\r\n"},
                      BoxCase{"ZigZag",
                              {{kZigZag}},
                              std::vector<std::string>{"3"},
                              "Total frames:\r\n   1\r\n\r\nSigma =       0.0000 mm\r\n"},
                      BoxCase{"NothingQualifies",
                              {{kSeven}},
                              std::vector<std::string>{"3"},
                              "Total frames:\r\n   0\r\n\r\nSigma =       0.0000 mm\r\n"},
                      // w = 4 needs 10 points: the spike's line no longer counts.
                      BoxCase{"WiderWindow",
                              {{kSpike}},
                              std::vector<std::string>{"4"},
                              "Total frames:\r\n   0\r\n\r\nSigma =       0.0000 mm\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
