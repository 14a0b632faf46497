#pragma once

#include <cstddef>

namespace ZELM::lmb_layout {

// File header: pass count, scale (millimetres per file unit), the constant 2.
inline constexpr std::size_t fileHeaderSize = 12;
inline constexpr std::size_t passCountOffset = 0;
inline constexpr std::size_t scaleOffset = 4;
inline constexpr std::size_t versionOffset = 8;

// Pass header: NUL-padded name, group count, frames per group.
inline constexpr std::size_t passHeaderSize = 268;
inline constexpr std::size_t passNameSize = 260;
inline constexpr std::size_t groupCountOffset = 260;
inline constexpr std::size_t framesPerGroupOffset = 264;

inline constexpr std::size_t groupNameSize = 16;

// Frame record, followed by its point records of three floats.
inline constexpr std::size_t frameRecordSize = 56;
inline constexpr std::size_t frameNameSize = 16;
inline constexpr std::size_t frameNumberOffset = 16;
inline constexpr std::size_t pointCountOffset = 20;
inline constexpr std::size_t frameValueOffset = 24;
inline constexpr std::size_t valuesOffset = 32;
inline constexpr std::size_t valueCount = 6;
inline constexpr std::size_t pointRecordSize = 12;

} // namespace ZELM::lmb_layout
