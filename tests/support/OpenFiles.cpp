#include "tests/support/OpenFiles.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

bool IsOpenByThisProcess(const fs::path& file) {
#ifdef _WIN32
    // The input file is opened sharing reading alone, so a writer is refused while it is open.
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(writer);
    return false;
#else
    std::error_code error;
    const fs::path target = fs::canonical(file, error);
    if (error) return false;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        if (fs::read_symlink(entry.path(), error) == target) return true;
    }
    return false;
#endif
}
