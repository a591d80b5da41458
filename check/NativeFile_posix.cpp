#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "check/InOutError.h"
#include "check/NativeFile.h"

namespace {

// errno values that mean what one of the input file's own codes means take that code. Any other
// errno is shown as "I/O error <errno>", unless its number is one of our own codes (EIO is 5 on
// Linux, which would read "File access denied"): those are moved out of the way by 1000.
int CodeFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return io_code::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return io_code::kInvalidFilename;
        case EMFILE:
        case ENFILE:
            return io_code::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
            return io_code::kAccessDenied;
        case ENOSPC:
            return io_code::kDiskFull;
        default:
            return io_code::HasOwnMessage(error) ? 1000 + error : error;
    }
}

}  // namespace

NativeFile::~NativeFile() {
    if (IsOpen()) ::close(static_cast<int>(handle_));
}

int NativeFile::Open(const char* name) {
    // O_NONBLOCK: opening a FIFO that has no writer returns at once instead of waiting for one.
    int fd = -1;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return CodeFromErrno(errno);

    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return CodeFromErrno(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return io_code::kAccessDenied;
    }
    handle_ = fd;
    return 0;
}

int NativeFile::Read(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
    ssize_t count = -1;
    do {
        count = ::read(static_cast<int>(handle_), buffer, capacity);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        got = 0;
        return CodeFromErrno(errno);
    }
    got = static_cast<std::size_t>(count);
    return 0;
}

int NativeFile::Close() {
    const int fd = static_cast<int>(handle_);
    handle_ = kNone;
    // Linux releases the descriptor even when close() is interrupted, so EINTR is no failure.
    if (::close(fd) != 0 && errno != EINTR) return CodeFromErrno(errno);
    return 0;
}
