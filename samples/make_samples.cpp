// Writes the sample scans of the first run: targets of known geometry seen by a line scanner, with
// Gaussian noise from fixed seeds, one target per scan set as the verification commands expect them,
// in BIN files (one section per set). With --check the files already in the folder are compared with
// what would be written, so a change of the fixtures or the BIN writer cannot leave them stale.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/bin_writer.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;
using namespace ZELM::testing_support;

namespace {

using Sets = std::vector<std::unique_ptr<_ScanSet<double>>>;

constexpr double NOISE_SIGMA = 5.0; // micrometres

ScanOptions scanner(const MathMatrix& pose, std::uint64_t seed, double lineSpacing, double pointSpacing) {
    ScanOptions options;
    options.pose = pose;
    options.lineSpacing = lineSpacing;
    options.pointSpacing = pointSpacing;
    options.noiseSigma = NOISE_SIGMA;
    options.seed = seed;
    return options;
}

// Tilts of the scanner about the sphere for three positions, in degrees about x and y.
constexpr double VIEWS[3][2] = {{0.0, 0.0}, {18.0, -12.0}, {-14.0, 16.0}};

// A 25.4 mm sphere centred at (120, 80, 350) mm, seen from three positions.
Sets sphereTarget() {
    Sets sets;
    const MathVector centre(120000.0, 80000.0, 350000.0);
    for (int i = 0; i < 3; ++i)
        sets.push_back(
            scanSphereCap({}, scanner(makePose(VIEWS[i][0], VIEWS[i][1], centre), 11 + i, 250.0, 125.0)));
    return sets;
}

// A ball bar of 250 mm between sphere centres in two positions: the two balls of the first position,
// then the two of the second, so that consecutive sets pair up.
Sets ballBar() {
    constexpr double LENGTH = 250000.0;
    const double angle = 30.0 * std::numbers::pi / 180.0;
    const MathVector first(-100000.0, 0.0, 400000.0);
    const MathVector second(-60000.0, -90000.0, 410000.0);
    const MathVector centres[4] = {first, first + MathVector(LENGTH, 0.0, 0.0), second,
                                   second + MathVector(std::cos(angle), std::sin(angle), 0.0) * LENGTH};
    Sets sets;
    for (int i = 0; i < 4; ++i)
        sets.push_back(scanSphereCap({}, scanner(makePose(0.0, 0.0, centres[i]), 21 + i, 250.0, 125.0)));
    return sets;
}

// The scanner turned about the part's z axis by `turn` degrees, the part itself held in `placement`:
// the part stays where it is in every view, only the scan lines cross it differently.
MathMatrix viewOf(const MathMatrix& placement, double turn) {
    const double a = turn * std::numbers::pi / 180.0;
    return placement * MathMatrix(std::cos(a), -std::sin(a), 0.0, std::sin(a), std::cos(a), 0.0, 0.0, 0.0,
                                  1.0, MathVector());
}

// Turns that keep each part as it is: any for the round hole, thirds of a turn for the cube corner,
// which is seen along its threefold diagonal.
constexpr double PLATE_TURNS[3] = {0.0, 40.0, 80.0};
constexpr double CORNER_TURNS[3] = {0.0, 120.0, 240.0};

// A 30 mm square plate with a 10 mm hole centred at (-40, 60, 300) mm, tilted, seen from three
// positions.
Sets plateWithHole() {
    Sets sets;
    const PlateWithHole plate{15000.0, 5000.0};
    const MathMatrix placement = makePose(10.0, -8.0, MathVector(-40000.0, 60000.0, 300000.0));
    for (int i = 0; i < 3; ++i)
        sets.push_back(
            scanPlateWithHole(plate, scanner(viewOf(placement, PLATE_TURNS[i]), 31 + i, 400.0, 200.0)));
    return sets;
}

// A cube corner at (20, -30, 320) mm with 30 mm faces, seen along its diagonal from three positions.
Sets vertexCorner() {
    Sets sets;
    ThreePlaneVertex corner;
    corner.halfWidth = 15000.0; // faces wide enough for the corner's reference patches under noise
    const MathMatrix placement = makePose(6.0, 5.0, MathVector(20000.0, -30000.0, 320000.0));
    for (int i = 0; i < 3; ++i)
        sets.push_back(
            scanThreePlaneVertex(corner, scanner(viewOf(placement, CORNER_TURNS[i]), 41 + i, 300.0, 150.0)));
    return sets;
}

struct Sample {
    const char* name;
    Sets (*make)();
};

const Sample SAMPLES[] = {
    {"sphere_target.bin", sphereTarget},
    {"ball_bar.bin", ballBar},
    {"plate_with_hole.bin", plateWithHole},
    {"vertex_corner.bin", vertexCorner},
};

std::string binBytes(const Sets& sets) {
    _TransBinType3Writer<double> writer;
    std::ostringstream out(std::ios::binary);
    writer.writeHeader(out);
    long section = 0;
    for (const auto& set : sets) {
        writer.writeSections(out, *set, section);
        section += static_cast<long>(set->surfaces.size());
    }
    return out.str();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: make_samples [--check] <folder>\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    int stale = 0;
    for (const Sample& sample : SAMPLES) {
        const std::string path = folder + "/" + sample.name;
        const std::string bytes = binBytes(sample.make());
        if (check) {
            if (readFile(path) != bytes) {
                std::fprintf(stderr, "%s differs from what make_samples writes\n", path.c_str());
                ++stale;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return stale == 0 ? 0 : 1;
}
