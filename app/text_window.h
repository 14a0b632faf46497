#pragma once

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

// A text file read through a fixed window of its stream: lines and words come out as views into the
// window, so a loader holds at most one window of the file whatever its size or content, and the bytes are
// scanned in blocks rather than one stream call per character.
class TextWindow {
public:
    // The longest line or word that may be asked for.
    static constexpr std::size_t longestPiece = 4096;

    explicit TextWindow(std::istream& in);
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    // The next line of at most `longest` characters, its line end included; a longer line comes back in
    // pieces. False at the end of the text. The view holds until the next call.
    bool line(std::size_t longest, std::string_view& text);

    // The next run of characters other than white space. False at the end of the text, and for a run longer
    // than `longest`, which no caller can read. The view holds until the next call.
    bool word(std::size_t longest, std::string_view& text);

    // Whether the text has no character left: tells the end of the text from a word too long.
    bool atEnd() { return !fill(1); }

private:
    // At least `count` bytes in the window unless the text ends first; false when none is left.
    bool fill(std::size_t count);
    std::size_t available() const { return end_ - begin_; }

    std::streambuf& buffer_;
    std::vector<char> window_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
