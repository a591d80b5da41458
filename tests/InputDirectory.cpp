/*
 * Runs each test in a fresh directory of its own, because the input file is opened by a name
 * relative to the current directory. SetUp switches there and TearDown switches back, so both
 * change state of the whole process.
 */
#include "tests/InputDirectory.h"

#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

void InputDirectory::SetUp() {
    previous_ = fs::current_path();
    std::random_device random;
    directory_ = fs::temp_directory_path() / ("primecheck-test-" + std::to_string(random()));
    fs::create_directories(directory_);
    fs::current_path(directory_);
}

void InputDirectory::TearDown() {
    // Must come before the removal: Windows refuses to delete a process's current directory.
    fs::current_path(previous_);
    // With an error code, a failed removal is ignored instead of throwing.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void InputDirectory::WriteInput(std::string_view bytes) const {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

bool InputDirectory::InputIsOpen() const {
#ifdef _WIN32
    // The input file is opened sharing reading alone, so a writer is refused while it is open.
    HANDLE writer =
        CreateFileW(InputPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(writer);
    return false;
#else
    // Links under /proc/self/fd hold resolved paths, so a temporary directory reached through a
    // symlink would otherwise never match.
    const fs::path target = fs::canonical(InputPath());
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == target) return true;
    }
    return false;
#endif
}
