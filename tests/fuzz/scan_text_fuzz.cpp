#include <cstdint>
#include <sstream>
#include <string>

#include "errors/rv_exception.h"
#include "core/scan_text.h"

// The tagged scan text reader on arbitrary input: it must end in a surface or an error of the tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ZELM::_ScanSurface<double> surface;
    try {
        in >> surface;
    } catch (const ZELM::ERVException&) {
    }
    return 0;
}
