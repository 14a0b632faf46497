#pragma once

#include <cstddef>

namespace ZELM::bin_layout {

// File header: the maker text with its NUL, the file type, zeros up to 256 bytes.
inline constexpr std::size_t fileHeaderSize = 256;
inline constexpr char makerText[] = "Zelvantrix Inc.";
inline constexpr std::size_t fileTypeOffset = 16;
inline constexpr int fileType = 3;

// Section header: P points per line, L lines, the NUL-padded name, zeros up to 84 bytes. A reader takes
// the name from everything after the two counts, up to the first NUL.
inline constexpr std::size_t sectionHeaderSize = 84;
inline constexpr std::size_t pointsOffset = 0;
inline constexpr std::size_t linesOffset = 4;
inline constexpr std::size_t nameOffset = 8;
inline constexpr std::size_t nameFieldSize = 20;
inline constexpr std::size_t nameReadSize = sectionHeaderSize - nameOffset;

// Point record: x, y, z in micrometres and the quality; a padding record is all zero.
inline constexpr std::size_t recordSize = 16;
inline constexpr std::size_t qualityOffset = 12;
inline constexpr int acceptedQuality = 100;

} // namespace ZELM::bin_layout
