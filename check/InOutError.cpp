/*
 * Turns a numeric failure code into the text that an EInOutError carries: the code's own message
 * where there is one, otherwise "I/O error " and the number.
 */
#include "check/InOutError.h"

#include <string>

namespace {

// Null means that the code has no message here. HasOwnMessage reports exactly that, so a case
// added here also changes which system errors NativeFile moves up by 1000.
const char* OwnMessage(int code) noexcept {
    switch (code) {
        case io_code::kFileNotFound:
            return "File not found";
        case io_code::kInvalidFilename:
            return "Invalid filename";
        case io_code::kTooManyOpenFiles:
            return "Too many open files";
        case io_code::kAccessDenied:
            return "File access denied";
        case io_code::kReadBeyondEnd:
            return "Read beyond end of file";
        case io_code::kDiskFull:
            return "Disk full";
        case io_code::kInvalidNumber:
            return "Invalid numeric input";
        default:
            return nullptr;
    }
}

std::string MessageFor(int code) {
    if (const char* own = OwnMessage(code)) return own;
    return "I/O error " + std::to_string(code);
}

}  // namespace

bool io_code::HasOwnMessage(int code) noexcept { return OwnMessage(code) != nullptr; }

EInOutError::EInOutError(int code) : std::runtime_error(MessageFor(code)), code_(code) {}
