#include "core/trans_reader.h"

#include <algorithm>
#include <filesystem>

namespace ZELM {

ScanFileInput::ScanFileInput(const std::string& path, bool binary) : buffer_(new char[bufferSize]) {
    // The buffer is set before opening, the only time a file stream is sure to take it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ETransFileOpenFailed();
    stream_.rdbuf()->pubsetbuf(buffer_.get(), static_cast<std::streamsize>(bufferSize));
    stream_.open(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!stream_.is_open())
        throw ETransFileOpenFailed();
    // A folder opens like a file but fails its first read; an empty file only reaches its end.
    stream_.peek();
    if (stream_.bad())
        throw ETransFileOpenFailed();
    stream_.clear();
}

std::int64_t bytesLeftInStream(std::istream& in) {
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || !in)
        return -1;
    return static_cast<std::int64_t>(end - here);
}

std::int64_t stopOffset(std::istream& in) {
    in.clear();
    const std::istream::pos_type here = in.tellg();
    return here == std::istream::pos_type(-1) ? -1 : static_cast<std::int64_t>(here);
}

bool readExactly(std::istream& in, std::vector<unsigned char>& buf, std::uint64_t n) {
    // Small blocks go straight in; a large one is first weighed against what the stream still holds
    // (asking costs two seeks, too much for every small record).
    constexpr std::uint64_t chunk = std::uint64_t(1) << 16;
    buf.clear();
    if (n > chunk) {
        const std::int64_t left = bytesLeftInStream(in);
        if (left >= 0 && static_cast<std::uint64_t>(left) < n)
            return false;
    }
    while (buf.size() < n) {
        const std::size_t old = buf.size();
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, n - old));
        buf.resize(old + step);
        in.read(reinterpret_cast<char*>(buf.data() + old), static_cast<std::streamsize>(step));
        if (static_cast<std::size_t>(in.gcount()) != step)
            return false;
    }
    return true;
}

} // namespace ZELM
