// Huge files of nothing, made sparse at test time: every reader must end them in a result or an error of
// its own, at once or in one pass over the bytes, and without memory that grows with the file. Each read
// runs in a child process of its own, so that its peak memory can be weighed alone.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/bin_reader.h"
#include "core/lmb_reader.h"
#include "core/lml_reader.h"
#include "tests/core/scan_file_bytes.h"
#include "tests/support/child_process_peak.h"

namespace {

using namespace ZELM;
using namespace orbisk_test;

constexpr std::uintmax_t MiB = std::uintmax_t(1) << 20;
constexpr std::uintmax_t GiB = std::uintmax_t(1) << 30;

// What a read ends in, as a text a case can state.
template <class Read> std::string outcomeOf(Read read) {
    try {
        return read();
    } catch (const ETransReadScanSectionFailed&) {
        return "ETransReadScanSectionFailed";
    } catch (const ETransReadHeaderFailed&) {
        return "ETransReadHeaderFailed";
    } catch (const ETransFileOpenFailed&) {
        return "ETransFileOpenFailed";
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
}

template <class Reader> std::string readOne(const std::string& path) {
    return outcomeOf([&] {
        std::unique_ptr<_ScanSet<double>> set(Reader().read(path));
        return std::to_string(set->surfaces.size()) + " surfaces";
    });
}

template <class Reader> std::string readList(const std::string& path) {
    return outcomeOf([&] {
        ScanSetList<double> sets;
        Reader().read(path, sets);
        const std::string outcome = std::to_string(sets.size()) + " sets";
        for (_ScanSet<double>* set : sets)
            delete set;
        return outcome;
    });
}

struct HostileFile {
    const char* name;
    const char* extension;
    std::string start;   // the bytes written first
    std::uintmax_t size; // zeros follow the start up to this size, when it is larger
    std::function<std::string(const std::string&)> readOne, readList;
    std::string one, list; // the outcomes of the two ways of reading
};
inline void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.name;
}

const std::string lmlOnePointFrame = "1\t1\t2\nP\t1\t1\nG\nF\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\n";

std::string lmbOneGroupOfEmptyFrames() {
    ByteLayout bytes;
    bytes.int32(1).float32(1.0f).int32(2).text("Pass", 260).int32(1).int32(0x7fffffff).text("G", 16);
    const auto& b = bytes.bytes();
    return std::string(b.begin(), b.end());
}

const HostileFile hostileFiles[] = {
    // A NUL is no separator: the first field would take the whole file.
    {"LmlAllZero", ".lml", "", 2 * GiB, readOne<_TransLMLReader<double>>, readList<_TransLMLReader<double>>,
     "ETransReadScanSectionFailed", "ETransReadScanSectionFailed"},
    {"LmlZerosAfterHeader", ".lml", "1\t1\t2\n", 2 * GiB, readOne<_TransLMLReader<double>>,
     readList<_TransLMLReader<double>>, "ETransReadScanSectionFailed", "ETransReadScanSectionFailed"},
    {"LmlZerosForAPoint", ".lml", lmlOnePointFrame, 2 * GiB, readOne<_TransLMLReader<double>>,
     readList<_TransLMLReader<double>>, "ETransReadScanSectionFailed", "ETransReadScanSectionFailed"},
    // A pass name of a megabyte is no word of the format, though the pass after it would read.
    {"LmlPassNameOfAMegabyte", ".lml", "1\t1\t2\n" + std::string(MiB, 'x') + "\t0\t0\n", 0,
     readOne<_TransLMLReader<double>>, readList<_TransLMLReader<double>>, "ETransReadScanSectionFailed",
     "ETransReadScanSectionFailed"},
    // A pass count of 0: a file without passes.
    {"LmbAllZero", ".lmb", "", 2 * GiB, readOne<_TransLMBReader<double>>, readList<_TransLMBReader<double>>,
     "0 surfaces", "0 sets"},
    // Records without points, read one after another until the file ends inside the announced frames.
    {"LmbEmptyFrameRecords", ".lmb", lmbOneGroupOfEmptyFrames(), 16 * MiB, readOne<_TransLMBReader<double>>,
     readList<_TransLMBReader<double>>, "ETransReadScanSectionFailed", "ETransReadScanSectionFailed"},
    // Sections without lines, read one after another; the last header is cut short.
    {"BinAllZero", ".bin", "", 16 * MiB + 40, readOne<_TransBinType3Reader<double>>,
     readList<_TransBinType3Reader<double>>, "ETransReadScanSectionFailed", "ETransReadScanSectionFailed"},
    // 64 MiB less the file header is a whole number of empty section headers.
    {"BinAllZeroWholeSections", ".bin", "", 64 * MiB, readOne<_TransBinType3Reader<double>>,
     readList<_TransBinType3Reader<double>>, "0 surfaces", "0 sets"},
};

// The memory a read may take beyond what it returns: its buffers, and the sanitizers' bookkeeping.
constexpr long boundKiB = 16 * 1024;

class HostileFileRead : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFileRead, EndsWithoutMemoryGrowingWithTheFile) {
    const HostileFile& c = GetParam();
    TempFile file(std::string("hostile") + c.extension);
    file.write(c.start);
    if (c.size > c.start.size())
        std::filesystem::resize_file(file.path(), c.size); // the rest is a hole that reads as zeros
    for (const auto& [read, expected] : {std::pair{c.readOne, c.one}, std::pair{c.readList, c.list}}) {
        const ChildRun run = runInChild([&] { return read(file.path()); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.report, expected);
        EXPECT_LE(run.peakGrowthKiB, boundKiB) << run.report;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HostileFileRead, testing::ValuesIn(hostileFiles),
                         [](const testing::TestParamInfo<HostileFile>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
