// The operating system's file services, reduced to what the input file needs: open an existing
// file for reading, read bytes, close. Each call returns 0 or the failure's code, already chosen
// so that EInOutError shows the message that belongs to it. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>

class NativeFile {
public:
    NativeFile() = default;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    // Releases a file that Close did not reach, ignoring any failure: the caller has left already.
    ~NativeFile();

    // Opens an existing regular file for reading only. Anything else (a directory, a pipe, a
    // device) is refused with io_code::kAccessDenied instead of risking a read that never returns.
    int Open(const char* name);
    // Reads up to `capacity` bytes; `got` is 0 only at the end of the file.
    int Read(unsigned char* buffer, std::size_t capacity, std::size_t& got);
    int Close();
    bool IsOpen() const { return handle_ != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // a file descriptor or a HANDLE
};
