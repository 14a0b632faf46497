/*
 * Each input goes into the process's memory file and is read both as one set and into a list; only
 * the system's own errors may end a read.
 */
#include "core/lml_reader.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = orbisk_fuzz::inputFile(data, size);
    orbisk_fuzz::readBothWays<ZELM::_TransLMLReader<double>, ZELM::_ScanSet<double>,
                              ZELM::ScanSetList<double>>(path);
    return 0;
}
