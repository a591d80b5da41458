// A fresh temporary directory made the current one for a test, so that "in.txt" is the test's own;
// the previous directory is restored and the temporary one removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

class InputDirectory : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` to in.txt, replacing what was there.
    void WriteInput(std::string_view bytes) const;
    std::filesystem::path InputPath() const { return directory_ / "in.txt"; }
    // Whether this process still has the input file open.
    bool InputIsOpen() const;

private:
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};
