#pragma once
// Shared fixture of the utils tests: every test gets a private %AppData% folder, so
// tests running in parallel never share a data folder.
#include <gtest/gtest.h>

#include <string>

class TempAppData : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder that %AppData% points at (ANSI, no trailing separator).
    std::string appData_;
};

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);
