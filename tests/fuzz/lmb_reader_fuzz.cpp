/*
 * Writes each input to a per-process .lmb file and reads it both as one set and into a list, where
 * only the system's own errors may end a read.
 */
#include "core/lmb_reader.h"
#include "tests/fuzz/fuzz_scan_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = orbisk_fuzz::writeInput(data, size, ".lmb");
    orbisk_fuzz::readBothWays<ZELM::_TransLMBReader<double>, ZELM::_ScanSet<double>,
                              ZELM::ScanSetList<double>>(path);
    return 0;
}
