/*
 * Creates a fresh folder under the system temp directory and makes it the working directory while
 * the object lives. When the object is destroyed, it restores the previous working directory and
 * deletes the folder and everything in it. Copying is disabled, so only one object owns the
 * folder.
 */
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

// A fresh folder that is also the working directory while the object lives.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbisk-app-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the pattern in place, which is why the pattern is a
        // writable string and not a temporary.
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~TemporaryWorkingDirectory() {
        // The old working directory is restored before the removal, so the folder being deleted is
        // not the current one. Removal errors are swallowed rather than thrown from the
        // destructor.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
