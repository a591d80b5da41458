// The error raised for every failure of the input file: a numeric code and the message that the
// code stands for.
#pragma once

#include <stdexcept>

// Codes of our own; every other code is the operating system's.
namespace io_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumber = 106;

// True for the codes that have a message of their own rather than "I/O error %d".
bool HasOwnMessage(int code) noexcept;
}  // namespace io_code

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);

    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};
