#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

// Why a file could not be saved, in words for the user ("No space left on device").
class SaveFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a file so that the old one survives any failure: the bytes go to a temporary file in the
// target's folder, and only when every write, the flush to disk and the close have succeeded does the
// temporary file take the target's place (with the old file's permissions). Until `commit` the target
// is untouched; a writer that is destroyed without committing removes its temporary file.
class ReplacingFile {
public:
    // Fails with SaveFailed when the target exists but is no regular file (a device, a folder) or the
    // temporary file cannot be created. A link is followed: the file it names is replaced, the link stays.
    // The bytes are written as they are, whatever the format (no line-end translation on this system).
    explicit ReplacingFile(const std::filesystem::path& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream() { return stream_; }

    // Checks the writes, flushes the file to disk and renames it over the target; SaveFailed otherwise.
    void commit();

private:
    // Buffered writes to the temporary file's descriptor that remember why the first one failed.
    class Buffer : public std::streambuf {
    public:
        Buffer();
        void attach(int fd) { fd_ = fd; }
        int error() const { return error_; }
        bool drain();

    protected:
        int_type overflow(int_type c) override;
        int sync() override { return drain() ? 0 : -1; }

    private:
        std::vector<char> bytes_;
        int fd_ = -1;
        int error_ = 0;
    };

    [[noreturn]] void fail(int error, const char* what);
    void removeTemporary();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    Buffer buffer_;
    std::ostream stream_;
    bool committed_ = false;
};
