// The input file "in.txt" in the current directory, whose first token is the number to check.
//
// The file is read as plain bytes. 0x00..0x20 are blanks (except 0x1A), 0x1A ends the input like
// the end of the file does, and 0x21..0xFF make up tokens. Use: Open, ReadInteger, SkipLine,
// Close. ReadInteger and SkipLine are one reading step: its failure is raised at the end of
// SkipLine, after the rest of the number's line has been read and discarded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "check/NativeFile.h"

class TNumberFile {
public:
    TNumberFile() = default;
    TNumberFile(const TNumberFile&) = delete;
    TNumberFile& operator=(const TNumberFile&) = delete;
    ~TNumberFile() = default;  // releases the file if Close was not reached

    // Opens "in.txt" for reading; throws EInOutError.
    void Open();
    // Skips blanks and converts the token that follows. Throws nothing: an invalid token (106), no
    // token at all (100) or a failed read is recorded, and the value returned is then meaningless.
    std::int32_t ReadInteger();
    // Discards the rest of the line, up to and including its line feed, then throws EInOutError
    // if the reading step recorded a failure.
    void SkipLine();
    // Releases the file; throws EInOutError if the system fails to. Harmless after any failure.
    void Close();

private:
    static constexpr int kEndOfInput = -1;

    int PeekByte();  // the next byte, or kEndOfInput
    // Consumes bytes while `skip` holds for them; returns the first other one, not consumed.
    template <class Predicate>
    int SkipWhile(Predicate skip);
    void RecordFailure(int code) { failure_ = code; }

    NativeFile file_;
    std::array<unsigned char, 16384> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool inputEnded_ = false;
    int failure_ = 0;
};
