#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "tests/fuzz/feature_kinds.h"
#include "tests/fuzz/fuzz_input_file.h"

// The tagged-text read of every feature record kind: the first byte picks the kind, the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::unique_ptr<ZELM::_FeatCommon<double>> record = orbisk_fuzz::newFeatureRecord(data[0]);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    orbisk_fuzz::expectResultOrError([&] { record->read(in); });
    // What was read must write again without harm.
    std::ostringstream out;
    orbisk_fuzz::expectResultOrError([&] { record->write(out); });
    return 0;
}
