/*
 * Reads the number through a fixed buffer: PeekByte refills it, while SkipWhile and ReadInteger
 * consume bytes by advancing position_. A failure during reading is held in failure_ until
 * SkipLine throws it, whereas Open and Close throw at once. Once the input has ended, by end of
 * file, end mark or failed read, it stays ended until the next Open.
 */
#include "check/NumberFile.h"

#include "check/InOutError.h"
#include "check/IntegerToken.h"

namespace {

constexpr unsigned char kEndMark = 0x1A;
constexpr unsigned char kLineFeed = 0x0A;
constexpr const char* kFileName = "in.txt";

bool IsBlank(int byte) { return byte >= 0x00 && byte <= 0x20; }  // the end mark never gets here

}  // namespace

void TNumberFile::Open() {
    position_ = length_ = 0;
    inputEnded_ = false;
    failure_ = 0;
    if (const int code = file_.Open(kFileName)) throw EInOutError(code);
}

int TNumberFile::PeekByte() {
    if (inputEnded_) return kEndOfInput;
    if (position_ == length_) {
        position_ = 0;
        const int code = file_.Read(buffer_.data(), buffer_.size(), length_);
        if (code != 0) RecordFailure(code);
        if (code != 0 || length_ == 0) {
            inputEnded_ = true;
            return kEndOfInput;
        }
    }
    if (buffer_[position_] == kEndMark) {
        inputEnded_ = true;
        return kEndOfInput;
    }
    return buffer_[position_];
}

template <class Predicate>
int TNumberFile::SkipWhile(Predicate skip) {
    for (;;) {
        const int byte = PeekByte();
        if (byte == kEndOfInput || !skip(byte)) return byte;
        // Run through the buffered bytes without the refill and end checks of PeekByte.
        const unsigned char* next = buffer_.data() + position_ + 1;
        // The byte at position_ has already passed the test, so the scan starts one further on. It
        // stops before an end mark, which the next PeekByte turns into kEndOfInput.
        const unsigned char* const end = buffer_.data() + length_;
        while (next != end && *next != kEndMark && skip(*next)) ++next;
        position_ = static_cast<std::size_t>(next - buffer_.data());
    }
}

std::int32_t TNumberFile::ReadInteger() {
    int byte = SkipWhile(IsBlank);
    if (byte == kEndOfInput) {
        // No number at all is an error, not a zero; a failed read keeps its own code.
        if (failure_ == 0) RecordFailure(io_code::kReadBeyondEnd);
        return 0;
    }

    IntegerToken token;
    while (byte != kEndOfInput && !IsBlank(byte) && token.CanStillBeValid()) {
        token.Append(static_cast<unsigned char>(byte));
        ++position_;
        byte = PeekByte();
    }
    // When a refill fails in mid-token, the digits read so far may look like a complete number, so
    // this check comes before IsValid.
    if (failure_ != 0) return 0;
    if (!token.IsValid()) {
        RecordFailure(io_code::kInvalidNumber);
        return 0;
    }
    return token.Value();
}

void TNumberFile::SkipLine() {
    if (SkipWhile([](int byte) { return byte != kLineFeed; }) == kLineFeed) ++position_;
    if (failure_ != 0) {
        const int code = failure_;
        // Cleared before the throw, so one failure is raised once.
        failure_ = 0;
        throw EInOutError(code);
    }
}

void TNumberFile::Close() {
    if (!file_.IsOpen()) return;
    if (const int code = file_.Close()) throw EInOutError(code);
}
