#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

// What one run of a command-line tool left: its exit code and what it wrote.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A test of a tool as a user runs it, with a folder of the test's own for its files: named
// after the tool, the process and the test, so tests running side by side never meet, made
// empty before the test and removed after it.
class ToolTest : public testing::Test {
protected:
    explicit ToolTest(std::string folderPrefix) : prefix(std::move(folderPrefix)) {}

    std::filesystem::path folder;

    void SetUp() override {
        folder = std::filesystem::path(testing::TempDir()) /
                 (prefix + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string prefix;
};
