// Converts the token that holds the number to a 32-bit signed integer, one byte at a time, so a
// token of any length is read whole in constant memory.
//
//   decimal:      [+|-] digits               -2147483648 .. 2147483647, leading zeros mean nothing
//   hexadecimal:  ($|x|X|0x|0X) hex-digits   at most 8 significant digits, two's complement
#pragma once

#include <cstdint>

class IntegerToken {
public:
    void Append(unsigned char byte);
    // False as soon as a byte broke the syntax; true at the end only for a complete, in-range
    // token.
    bool CanStillBeValid() const { return state_ != State::kInvalid; }
    bool IsValid() const;
    std::int32_t Value() const;  // meaningful only when IsValid()

private:
    enum class State { kStart, kSign, kZero, kHexPrefix, kDecimal, kHex, kInvalid };

    void AppendDecimalDigit(int digit);
    void AppendHexDigit(int digit);

    State state_ = State::kStart;
    bool negative_ = false;
    // Saturates just past the largest magnitude that can be valid, so long tokens cannot overflow.
    std::uint64_t magnitude_ = 0;
    int significantHexDigits_ = 0;
};
