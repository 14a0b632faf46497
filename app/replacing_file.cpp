#include "app/replacing_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reasonOf(int error, const char* what) {
    return error != 0 ? std::strerror(error) : what;
}

// The file a link names, so that saving through a link replaces the file and keeps the link.
std::filesystem::path resolvedTarget(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    if (error)
        return target;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(absolute, error))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
        if (!error)
            return resolved;
    }
    return absolute;
}

// New files get what the user's umask allows, as a plain create would; mkstemp makes them private.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

constexpr std::size_t bufferBytes = std::size_t(1) << 16;

} // namespace

ReplacingFile::Buffer::Buffer() : bytes_(bufferBytes) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool ReplacingFile::Buffer::drain() {
    const char* at = pbase();
    while (at < pptr() && error_ == 0) {
        const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            at += n;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return error_ == 0;
}

ReplacingFile::Buffer::int_type ReplacingFile::Buffer::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

ReplacingFile::ReplacingFile(const std::filesystem::path& target)
    : target_(resolvedTarget(target)), stream_(&buffer_) {
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw SaveFailed("not a regular file");
    // A hidden name beside the target, so that the rename stays within one file system.
    std::string name = ".";
    name += target_.filename().string();
    name += ".XXXXXX";
    std::string pattern = (target_.parent_path() / name).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0)
        throw SaveFailed(reasonOf(errno, "the file could not be created"));
    temporary_ = pattern;
    buffer_.attach(fd_);
    if (::fchmod(fd_, exists ? (old.st_mode & 07777) : newFileMode()) != 0)
        fail(errno, "the permissions could not be set");
}

ReplacingFile::~ReplacingFile() {
    if (!committed_)
        removeTemporary();
}

void ReplacingFile::removeTemporary() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

void ReplacingFile::fail(int error, const char* what) {
    removeTemporary();
    throw SaveFailed(reasonOf(error, what));
}

void ReplacingFile::commit() {
    stream_.flush();
    if (!stream_ || buffer_.error() != 0)
        fail(buffer_.error(), "the file could not be written");
    // On disk before it replaces the old file, so that a crash leaves one of the two whole.
    if (::fsync(fd_) != 0)
        fail(errno, "the file could not be written");
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail(errno, "the file could not be closed");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno, "the file could not be renamed");
    committed_ = true;
}
