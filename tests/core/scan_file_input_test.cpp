/*
 * Checks that ScanFileInput and all three readers refuse any path that is not a regular file,
 * whether a FIFO, a device, a symlink to a device or a folder, with ETransFileOpenFailed, and add
 * nothing to the set list. Each case's make callback either creates the object at a TempFile path
 * or returns an existing path; the TempFile then removes anything it created.
 */
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/bin_reader.h"
#include "core/lmb_reader.h"
#include "core/lml_reader.h"
#include "tests/core/scan_file_bytes.h"

namespace {

using namespace ZELM;
using namespace orbisk_test;

// Every reader opens regular files only. A FIFO would block the open until a writer came, and a device
// such as /dev/zero never ends.
struct NotAFile {
    const char* name;
    // Returns the path that the readers are asked to open.
    std::function<std::string(const TempFile&)> make;
};
// Named by its case in test output.
inline void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class ScanFileInputRefuses : public testing::TestWithParam<NotAFile> {};

TEST_P(ScanFileInputRefuses, WithFileOpenFailedInEveryReader) {
    TempFile fifo("input");
    // The TempFile named "input" supplies the location, and its destructor removes the FIFO or
    // link afterwards.
    const std::string path = GetParam().make(fifo);
    EXPECT_THROW(ScanFileInput(path, true), ETransFileOpenFailed);
    ScanSetList<double> sets;
    EXPECT_THROW(_TransBinType3Reader<double>().read(path, sets), ETransFileOpenFailed);
    EXPECT_THROW(_TransLMBReader<double>().read(path, sets), ETransFileOpenFailed);
    EXPECT_THROW(_TransLMLReader<double>().read(path, sets), ETransFileOpenFailed);
    // After all three failed reads, the list must still be empty.
    EXPECT_TRUE(sets.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScanFileInputRefuses,
    testing::Values(NotAFile{"Fifo",
                             [](const TempFile& file) {
                                 // The FIFO is created readable and writable by the owner only; a
                                 // failure here marks the setup, not the reader.
                                 EXPECT_EQ(::mkfifo(file.path().c_str(), 0600), 0);
                                 return file.path();
                             }},
                    NotAFile{"Device", [](const TempFile&) { return std::string("/dev/zero"); }},
                    NotAFile{"LinkToDevice",
                             [](const TempFile& file) {
                                 // A link to a device checks that the readers judge the target
                                 // rather than the link itself.
                                 std::filesystem::create_symlink("/dev/zero", file.path());
                                 return file.path();
                             }},
                    NotAFile{"Folder", [](const TempFile&) { return testing::TempDir(); }}),
    [](const testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

} // namespace
