#include "app/spot_finder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/recording_loader_host.h"
#include "tests/app/temporary_directory.h"

namespace {

constexpr int ROWS = 482;

// An image of the spot finder's width with the histogram of a box, as the IMG loader hands them over.
struct Picture {
    Picture() : pixels(std::size_t(ROWS) * SPOT_IMAGE_COLUMNS, 200) {}

    unsigned char& at(int row, int column) { return pixels[std::size_t(row) * SPOT_IMAGE_COLUMNS + column]; }

    void disc(int row, int column, int radius, unsigned char grey) {
        for (int r = row - radius; r <= row + radius; ++r)
            for (int c = column - radius; c <= column + radius; ++c)
                if ((r - row) * (r - row) + (c - column) * (c - column) <= radius * radius)
                    at(r, c) = grey;
    }

    SpotHistogram histogram(const ProcessingBox& box) {
        SpotHistogram counts{};
        for (int r = box.top; r <= box.bottom; ++r)
            for (int c = box.left; c <= box.right; ++c)
                ++counts[at(r, c)];
        return counts;
    }

    std::vector<unsigned char> pixels;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SpotFinderTest : public ::testing::Test {
protected:
    void expectMessage(const std::string& text) {
        host.ui.expectMessage(text, "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    }
    void find(const ProcessingBox& b) { _findSpot(host, picture.pixels.data(), picture.histogram(b), b); }

    TemporaryWorkingDirectory folder;
    RecordingLoaderHost host;
    Picture picture;
    const ProcessingBox box{280, 150, 600, 350};
};

// Only the two levels fill the box, so the mean of the other levels is 0 and the spot is found.
TEST_F(SpotFinderTest, TwoLevelDiscIsFoundAtItsCentreWithFullQuality) {
    picture.disc(250, 440, 80, 20); // about 20100 pixels
    expectMessage("Center of spot: ( 250.000, 440.000 ) Quality = 100.0");
    find(box);

    ASSERT_EQ(host.tags.size(), 1u);
    EXPECT_EQ(host.tags[0].point.getCoordinates(), ZELM::MathVector(250, 440, 255));
    EXPECT_EQ(host.tags[0].vector, ZELM::MathVector(0, 0, 1));
}

// The threshold of the two-level disc is 21: a pixel at 21 takes part with half weight, one at 22 not.
TEST_F(SpotFinderTest, PixelsAtTheThresholdTakePartAndOneLevelAboveDoNot) {
    picture.disc(250, 440, 80, 20);
    picture.at(250, 600) = 21;
    picture.at(150, 280) = 22;
    const double discPixels = picture.histogram(box)[20];
    const double column = (discPixels * 440 + 0.5 * 600) / (discPixels + 0.5);
    const double quality = 1.0 - (1.0 / 256.0) / (discPixels + 1);
    char expected[96];
    std::snprintf(expected, sizeof expected, "Center of spot: ( %.3f, %.3f ) Quality = %.1f", 250.0, column,
                  quality * 100);
    expectMessage(expected);
    find(box);

    ASSERT_EQ(host.tags.size(), 1u);
    EXPECT_DOUBLE_EQ(host.tags[0].point.x(), 250.0);
    EXPECT_DOUBLE_EQ(host.tags[0].point.y(), column);
}

TEST_F(SpotFinderTest, PeaksCloserThanEightyFiveLevelsAreNoSpot) {
    picture.disc(250, 440, 80, 120); // 80 levels below the background
    // Measured with threshold 0, where no pixel lies: no centre, no tag.
    expectMessage("Spot not found.");
    find(box);
    EXPECT_TRUE(host.tags.empty());
    EXPECT_TRUE(std::filesystem::exists(folder.file("histogram.dat")));
}

TEST_F(SpotFinderTest, SpotNotFoundStillMeasuresLevelZero) {
    picture.disc(250, 440, 5, 0); // too small a spot, but its pixels are at level 0
    expectMessage("Spot not found.");
    expectMessage("Center of spot: ( 250.000, 440.000 ) Quality = 100.0");
    find(box);
    ASSERT_EQ(host.tags.size(), 1u);
}

TEST_F(SpotFinderTest, HistogramFileHoldsEveryLevelWithItsCount) {
    picture.disc(250, 440, 80, 20);
    const SpotHistogram counts = picture.histogram(box);
    expectMessage("Center of spot: ( 250.000, 440.000 ) Quality = 100.0");
    find(box);

    std::string expected;
    for (int level = 0; level < 256; ++level)
        expected += std::to_string(level) + "\t" + std::to_string(counts[level]) + "\n";
    EXPECT_EQ(readFile(folder.file("histogram.dat")), expected);
    EXPECT_EQ(counts[20] + counts[200], 201u * 321u);
}

// A histogram that cannot be written is skipped without a word; the spot is still measured and tagged.
TEST_F(SpotFinderTest, HistogramThatCannotBeWrittenIsSkippedSilently) {
    std::filesystem::create_directory(folder.file("histogram.dat"));
    picture.disc(250, 440, 80, 20);
    expectMessage("Center of spot: ( 250.000, 440.000 ) Quality = 100.0");
    find(box);
    EXPECT_EQ(host.tags.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("histogram.dat")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
