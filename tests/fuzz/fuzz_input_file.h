#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "errors/rv_exception.h"

namespace orbisk_fuzz {

// The readers take paths. Each input goes into one memory file of the process, reached through
// /proc/self/fd: a regular file as the readers demand, without a disk write per input.
inline const std::string& inputFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("orbisk-fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
    return path;
}

// Runs a read; errors of the system's tree are the expected end of bad input, anything else escapes
// and is found.
template <class Read> void expectResultOrError(Read&& read) {
    try {
        read();
    } catch (const ZELM::ERVException&) {
    }
}

// Reads the input both ways of a scan-file reader.
template <class Reader, class Set, class List> void readBothWays(const std::string& path) {
    expectResultOrError([&] {
        Reader reader;
        delete reader.read(path);
    });
    List sets;
    expectResultOrError([&] {
        Reader reader;
        reader.read(path, sets);
    });
    for (Set* set : sets)
        delete set;
}

} // namespace orbisk_fuzz
