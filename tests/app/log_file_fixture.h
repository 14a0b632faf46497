/*
 * Test base class that gives each test its own empty temporary folder, byte-exact file helpers,
 * and an 80-dash CRLF separator line.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

// A fresh folder per test, removed afterwards. The process id keeps two runs of the same test apart
// (two build folders tested at once).
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            std::filesystem::temp_directory_path() / (std::string("orbisk_") + info->test_suite_name() + "_" +
                                                      info->name() + "_" + std::to_string(getpid()));
        // Clears whatever an earlier run left under the same name before the folder is created.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static std::string readBytes(const std::filesystem::path& path) {
        // Binary mode keeps CRLF pairs intact, so file contents compare exactly against texts that
        // use \r\n.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
        // Truncates, so the file holds exactly the given bytes.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
    }

    std::filesystem::path folder_;
};

inline const std::string kSeparatorLine = std::string(80, '-') + "\r\n";
