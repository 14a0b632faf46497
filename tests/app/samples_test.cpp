#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document_loaders.h"
#include "tests/app/recording_loader_host.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

struct SampleCase {
    const char* file;
    std::size_t sets;
};

class SampleScans : public ::testing::TestWithParam<SampleCase> {
protected:
    ~SampleScans() override {
        for (_ScanSet<double>* set : sets)
            delete set;
    }
    void load(const std::string& file) {
        loadBinFile(std::string(ORBISK_SAMPLES_DIR) + "/" + file, sets, host);
    }

    DocumentScanSets sets;
    RecordingLoaderHost host;
};

TEST_P(SampleScans, OpenAsOneSetPerTargetView) {
    load(GetParam().file);
    ASSERT_EQ(sets.size(), GetParam().sets);
    for (const _ScanSet<double>* set : sets)
        EXPECT_GT(testing_support::collectPoints(*set).size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(FirstRun, SampleScans,
                         ::testing::Values(SampleCase{"sphere_target.bin", 3}, SampleCase{"ball_bar.bin", 4},
                                           SampleCase{"plate_with_hole.bin", 3},
                                           SampleCase{"vertex_corner.bin", 3}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Every point of every view lies on the one 12.7 mm ball, within the noise and the whole micrometres.
TEST_F(SampleScans, SphereViewsShareTheirCentre) {
    load("sphere_target.bin");
    const MathVector centre(120000.0, 80000.0, 350000.0);
    for (const _ScanSet<double>* set : sets)
        for (const MathVector& p : testing_support::collectPoints(*set))
            ASSERT_NEAR((p - centre).length(), 12700.0, 40.0);
}

} // namespace
