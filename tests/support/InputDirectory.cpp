/*
 * Switches the process-wide current directory to a randomly named one and back, so two such tests
 * cannot run at once in one process.
 */
#include "tests/support/InputDirectory.h"

#include <fstream>
#include <random>

#include "tests/support/OpenFiles.h"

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
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void InputDirectory::WriteInput(std::string_view bytes) const {
    // Binary keeps the bytes exact: in text mode Windows would write "\r\n" as "\r\r\n".
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

bool InputDirectory::InputIsOpen() const { return IsOpenByThisProcess(InputPath()); }
