#include "check/StrongProbablePrime.h"

namespace {

// With a 128-bit product at hand R = 2^64, otherwise (as on i686) R = 2^32.
// PRIMECHECK_MONTGOMERY32 forces R = 2^32 so that variant can be proven on any machine.
#if defined(__SIZEOF_INT128__) && !defined(PRIMECHECK_MONTGOMERY32)
#define PRIMECHECK_MONTGOMERY64 1
#endif

// Multiplication modulo an odd n < 2^31 in Montgomery form, which needs no division. With
// R = 2^64 a product of two residues fits in one word and the reduction is three multiplications
// long.
// Residues are kept in (0, n], n standing for 0, so each has one form and compares with ==.
class Montgomery {
public:
#ifdef PRIMECHECK_MONTGOMERY64
    using Word = std::uint64_t;
#else
    using Word = std::uint32_t;
#endif

    explicit Montgomery(std::uint32_t n) : n_(n), inverse_(Inverse(n)) {
        const Word rModN = static_cast<Word>(Word{0} - n) % n;  // R - n is R mod n, less n
        one_ = rModN;
        minusOne_ = n - rModN;
    }

    Word One() const { return one_; }
    Word MinusOne() const { return minusOne_; }
    Word Double(Word x) const { return Normalise(x + x); }
    Word Square(Word x) const { return Reduce(std::uint64_t{x} * x); }

private:
    // n^-1 mod R by Newton's iteration: each step doubles the number of correct low bits.
    static Word Inverse(Word n) {
        Word inverse = n;  // correct to 3 bits for odd n
        for (int i = 0; i < 5; ++i) inverse *= 2 - n * inverse;
        return inverse;
    }

    Word Normalise(Word x) const { return x > n_ ? x - n_ : x; }

#ifdef PRIMECHECK_MONTGOMERY64
    // t * 2^-64 mod n for t < 2^64: with m = t * n^-1, the low words of t and m * n cancel, so the
    // result is minus the high word of m * n.
    Word Reduce(std::uint64_t t) const {
        __extension__ using Wide = unsigned __int128;
        const Word m = t * inverse_;
        return n_ - static_cast<Word>((Wide{m} * n_) >> 64);
    }
#else
    // t * 2^-32 mod n for t < n * 2^32.
    Word Reduce(std::uint64_t t) const {
        const Word m = static_cast<Word>(t) * (0u - inverse_);
        const auto reduced = static_cast<Word>((t + std::uint64_t{m} * n_) >> 32);
        return reduced == 0 ? n_ : Normalise(reduced);
    }
#endif

    Word n_;
    Word inverse_;
    Word one_;
    Word minusOne_;
};

}  // namespace

bool IsStrongProbablePrimeBase2(std::uint32_t n) {
    const Montgomery mont(n);
    const int twos = __builtin_ctz(n - 1);
    const std::uint32_t oddPart = (n - 1) >> twos;

    // 2^oddPart from the top bit down; multiplying by the base 2 is a doubling.
    Montgomery::Word x = mont.Double(mont.One());
    for (int bit = 30 - __builtin_clz(oddPart); bit >= 0; --bit) {
        x = mont.Square(x);
        if ((oddPart >> bit) & 1) x = mont.Double(x);
    }
    if (x == mont.One() || x == mont.MinusOne()) return true;
    for (int i = 1; i < twos; ++i) {
        x = mont.Square(x);
        if (x == mont.MinusOne()) return true;
    }
    return false;
}

int MontgomeryRadixBits() { return static_cast<int>(sizeof(Montgomery::Word) * 8); }
