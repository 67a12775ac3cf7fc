#pragma once
// For tests that expect a file to be refused: a missing or empty fixture is refused
// too, so they first check that the file they name is really there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kelmo::test {

// Success when `path` is a regular file with at least one byte.
inline ::testing::AssertionResult isNonEmptyFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return ::testing::AssertionFailure() << path << " is missing";
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) return ::testing::AssertionFailure() << path << " is empty";
    return ::testing::AssertionSuccess();
}

}  // namespace kelmo::test
