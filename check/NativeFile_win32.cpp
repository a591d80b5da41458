#include <windows.h>

#include <string>

#include "check/InOutError.h"
#include "check/NativeFile.h"

namespace {

// Windows' own error codes are the input file's codes: 2, 3, 4 and 5 mean what the table says.
// The few that coincide with a code of ours above them are moved out of the way by 1000.
int CodeFromLastError() {
    const auto error = static_cast<int>(GetLastError());
    return error > io_code::kAccessDenied && io_code::HasOwnMessage(error) ? 1000 + error : error;
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

NativeFile::~NativeFile() {
    if (IsOpen()) CloseHandle(Handle(handle_));
}

int NativeFile::Open(const char* name) {
    // Sharing reading alone: other programs may read the file meanwhile, but not write it.
    const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring wideName(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName.data(), length);
    HANDLE file = CreateFileW(wideName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CodeFromLastError();
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe or a device could block a read
        CloseHandle(file);
        return io_code::kAccessDenied;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

int NativeFile::Read(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
    DWORD count = 0;
    const BOOL ok =
        ReadFile(Handle(handle_), buffer, static_cast<DWORD>(capacity), &count, nullptr);
    got = ok ? count : 0;
    return ok ? 0 : CodeFromLastError();
}

int NativeFile::Close() {
    HANDLE file = Handle(handle_);
    handle_ = kNone;
    return CloseHandle(file) ? 0 : CodeFromLastError();
}
