/*
 * Opens a scan file for output, raising ETransFileOpenFailed on failure.
 */
#include "core/trans_writer.h"

namespace ZELM {

std::ofstream openScanFileForWriting(const std::string& path, bool binary) {
    const std::ios::openmode mode = std::ios::out | std::ios::trunc;
    std::ofstream out(path, binary ? mode | std::ios::binary : mode);
    if (!out.is_open())
        throw ETransFileOpenFailed();
    // Moved out; the caller owns the open stream.
    return out;
}

} // namespace ZELM
