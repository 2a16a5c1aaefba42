/*
 * Gives each fixture test its own directory, made by mkdtemp below the system temporary directory.
 * SetUp creates it before the test body runs, dir() hands its path to the test, and TearDown
 * deletes it.
 */
#pragma once
// A fresh directory per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace palvorin::test {

inline std::filesystem::path makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "palvorin-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir(); }
    void TearDown() override {
        std::error_code ec;
        // Owner rights are restored first so remove_all can enter anything a test made unreadable.
        // Errors go to ec and are ignored.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace palvorin::test
