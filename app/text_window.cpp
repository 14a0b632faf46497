#include "app/text_window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t windowSize = std::size_t(1) << 16;

// White space as the C locale's isspace has it.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

TextWindow::TextWindow(std::istream& in) : buffer_(*in.rdbuf()), window_(windowSize) {}

bool TextWindow::fill(std::size_t count) {
    if (available() >= count)
        return true;
    // The bytes not yet taken move to the front; the rest of the window is filled from the stream.
    std::memmove(window_.data(), window_.data() + begin_, available());
    end_ = available();
    begin_ = 0;
    while (end_ < window_.size()) {
        const std::streamsize got =
            buffer_.sgetn(window_.data() + end_, static_cast<std::streamsize>(window_.size() - end_));
        if (got <= 0)
            break;
        end_ += static_cast<std::size_t>(got);
    }
    return available() > 0;
}

bool TextWindow::line(std::size_t longest, std::string_view& text) {
    longest = std::min(longest, longestPiece);
    if (!fill(longest))
        return false;
    const char* start = window_.data() + begin_;
    const std::size_t most = std::min(longest, available());
    const void* lineEnd = std::memchr(start, '\n', most);
    const std::size_t size = lineEnd != nullptr ? static_cast<const char*>(lineEnd) - start + 1 : most;
    text = std::string_view(start, size);
    begin_ += size;
    return true;
}

bool TextWindow::word(std::size_t longest, std::string_view& text) {
    longest = std::min(longest, longestPiece);
    for (;;) {
        if (!fill(1))
            return false;
        const char* start = window_.data() + begin_;
        const char* stop = window_.data() + end_;
        const char* first = std::find_if_not(start, stop, isWhiteSpace);
        begin_ += static_cast<std::size_t>(first - start);
        if (first != stop)
            break;
    }
    // One byte past the longest word tells a word that fits from one that does not.
    fill(longest + 1);
    const char* start = window_.data() + begin_;
    const char* stop = start + std::min(longest + 1, available());
    const std::size_t size = static_cast<std::size_t>(std::find_if(start, stop, isWhiteSpace) - start);
    if (size > longest)
        return false;
    text = std::string_view(start, size);
    begin_ += size;
    return true;
}
