/*
 * Test helpers for binary scan files. ByteLayout appends fixed-size little-endian fields to a byte
 * vector through chained calls. TempFile builds a per-test path in gtest's temporary folder,
 * writes or reads the whole file in one call, and deletes the file when it goes out of scope.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orbisk_test {

// Builds the bytes of a binary scan file field by field, little-endian, as a test states the layout.
class ByteLayout {
public:
    // A signed value is written with its two's-complement bits, so -1 gives ff ff ff ff.
    ByteLayout& int32(std::int32_t v) { return uint32(static_cast<std::uint32_t>(v)); }
    ByteLayout& uint32(std::uint32_t v) {
        // The least significant byte goes first: 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    // The float's bits are written unchanged, with no numeric conversion.
    ByteLayout& float32(float v) { return uint32(std::bit_cast<std::uint32_t>(v)); }
    // The text NUL-padded (or cut) to `size` bytes.
    ByteLayout& text(const std::string& s, std::size_t size) {
        // A string longer than size is cut, and a string of size bytes or more gets no terminating
        // NUL.
        for (std::size_t i = 0; i < size; ++i)
            bytes_.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
        return *this;
    }
    ByteLayout& zeros(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    ByteLayout& append(const std::vector<unsigned char>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// A file in the test's temporary folder, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const std::string& name) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Prefixing the suite and test name keeps files from different tests apart; outside a
        // running test there is no prefix.
        std::string unique = info ? std::string(info->test_suite_name()) + "_" + info->name() + "_" : "";
        // Parameterised test names contain '/', which would otherwise turn the name into a
        // subfolder.
        for (char& c : unique)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::path(testing::TempDir()) / (unique + name);
    }
    ~TempFile() {
        // The error_code overload keeps the destructor from throwing when the file was never made
        // or is already gone.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would delete the same path while the original is still in use.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path() const { return path_.string(); }

    void write(const std::vector<unsigned char>& bytes) const {
        // Truncating replaces any earlier content, and binary mode stops newline translation.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& text) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::vector<unsigned char> bytes() const {
        std::ifstream in(path_, std::ios::binary);
        // When the file cannot be opened, the stream fails and the range is empty.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string text() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

} // namespace orbisk_test
