/*
 * A state machine takes the token byte by byte: Append chooses the next state, and the two digit
 * helpers build up the magnitude. The sign is kept apart until Value, and the decimal range is
 * judged in IsValid, because 2147483648 is valid after a minus and too large without one. kInvalid
 * is final, so bytes appended after it change nothing.
 */
#include "check/IntegerToken.h"

namespace {

constexpr std::uint64_t kLargestNegativeMagnitude = 2147483648u;  // -2^31
constexpr std::uint64_t kLargestPositive = 2147483647u;
constexpr int kMaxHexDigits = 8;

int DecimalDigit(unsigned char byte) { return byte >= '0' && byte <= '9' ? byte - '0' : -1; }

int HexDigit(unsigned char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

bool IsHexPrefix(unsigned char byte) { return byte == '$' || byte == 'x' || byte == 'X'; }

}  // namespace

void IntegerToken::Append(unsigned char byte) {
    const int decimal = DecimalDigit(byte);
    switch (state_) {
        case State::kStart:
            if (byte == '+' || byte == '-') {
                negative_ = byte == '-';
                state_ = State::kSign;
            } else if (byte == '0') {
                state_ = State::kZero;
            } else if (IsHexPrefix(byte)) {
                state_ = State::kHexPrefix;
            } else if (decimal >= 0) {
                AppendDecimalDigit(decimal);
            } else {
                state_ = State::kInvalid;
            }
            break;
        case State::kZero:
            // "0x" is a prefix only at the very start; after a sign or another zero, x is invalid.
            if (byte == 'x' || byte == 'X') {
                state_ = State::kHexPrefix;
                break;
            }
            [[fallthrough]];
        // After a sign, a first zero or earlier digits, just a decimal digit may follow: "-5" and
        // "007" are accepted, "-$5" is not.
        case State::kSign:
        case State::kDecimal:
            if (decimal >= 0) {
                AppendDecimalDigit(decimal);
            } else {
                state_ = State::kInvalid;
            }
            break;
        case State::kHexPrefix:
        case State::kHex:
            if (const int hex = HexDigit(byte); hex >= 0) {
                AppendHexDigit(hex);
            } else {
                state_ = State::kInvalid;
            }
            break;
        case State::kInvalid:
            break;
    }
}

void IntegerToken::AppendDecimalDigit(int digit) {
    state_ = State::kDecimal;
    magnitude_ = magnitude_ * 10 + static_cast<std::uint64_t>(digit);
    // The pinned value, 2147483649, is out of range for either sign. Another digit multiplies it
    // by ten and it is pinned again, so an oversized number cannot slip back into range.
    if (magnitude_ > kLargestNegativeMagnitude) magnitude_ = kLargestNegativeMagnitude + 1;
}

void IntegerToken::AppendHexDigit(int digit) {
    state_ = State::kHex;
    if (magnitude_ == 0 && digit == 0) return;  // a leading zero
    // "$FFFFFFFF" has eight digits and passes; "$100000000" has nine and is invalid.
    if (++significantHexDigits_ > kMaxHexDigits) {
        state_ = State::kInvalid;
        return;
    }
    magnitude_ = magnitude_ * 16 + static_cast<std::uint64_t>(digit);
}

bool IntegerToken::IsValid() const {
    switch (state_) {
        case State::kZero:
        case State::kHex:
            return true;
        case State::kDecimal:
            return magnitude_ <= (negative_ ? kLargestNegativeMagnitude : kLargestPositive);
        // A token that stops before its first digit lands here too: an empty one, a lone "-" or a
        // bare "0x".
        default:
            return false;
    }
}

std::int32_t IntegerToken::Value() const {
    if (state_ == State::kHex) {
        // The 32 bits are reinterpreted as signed, so "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude_));
    }
    // 64 bits leave room to negate 2147483648 before narrowing.
    const auto magnitude = static_cast<std::int64_t>(magnitude_);
    return static_cast<std::int32_t>(negative_ ? -magnitude : magnitude);
}
