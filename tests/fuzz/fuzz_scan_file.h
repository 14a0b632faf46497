#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

#include "errors/rv_exception.h"

namespace orbisk_fuzz {

// Readers take paths: each input goes through one file per process.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    const std::string path = "/tmp/orbisk-fuzz-" + std::to_string(::getpid()) + extension;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Reads the input both ways; errors of the system's tree are expected, anything else escapes and is found.
template <class Reader, class Set, class List> void readBothWays(const std::string& path) {
    try {
        Reader reader;
        delete reader.read(path);
    } catch (const ZELM::ERVException&) {
    }
    List sets;
    try {
        Reader reader;
        reader.read(path, sets);
    } catch (const ZELM::ERVException&) {
    }
    for (Set* set : sets)
        delete set;
}

} // namespace orbisk_fuzz
