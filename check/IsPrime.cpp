#include "check/IsPrime.h"

#include <array>
#include <cstddef>

#include "check/StrongProbablePrime.h"

namespace {

// Bit p is set for every prime p below 64.
constexpr std::uint64_t kPrimesBelow64 = 0x28208a20a08a28ac;

template <std::uint32_t... Primes>
bool HasFactorAmong(std::uint32_t n) {
    // Constant divisors: each test compiles to a multiplication and a comparison, no division.
    return ((n % Primes == 0) || ...);
}

constexpr auto kBase2Pseudoprimes = std::to_array<std::uint32_t>({
#include "check/Base2Pseudoprimes.inc"
});

// The pseudoprimes in an open-addressing hash set built at compile time: one or two probes
// instead of a binary search's dozen dependent loads. 0 marks a free slot.
class PseudoprimeSet {
public:
    consteval PseudoprimeSet() {
        for (const std::uint32_t n : kBase2Pseudoprimes) {
            std::size_t slot = Hash(n);
            while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
            slots_[slot] = n;
        }
    }

    bool Contains(std::uint32_t n) const {
        for (std::size_t slot = Hash(n);; slot = (slot + 1) % kSlots) {
            if (slots_[slot] == n) return true;
            if (slots_[slot] == 0) return false;
        }
    }

private:
    static constexpr int kSlotBits = 12;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static_assert(std::size(kBase2Pseudoprimes) < kSlots / 2, "keep the set at most half full");

    static constexpr std::size_t Hash(std::uint32_t n) {
        return (n * 0x9E3779B1u) >> (32 - kSlotBits);  // Fibonacci hashing
    }

    std::array<std::uint32_t, kSlots> slots_{};
};

constexpr PseudoprimeSet kPseudoprimeSet;

}  // namespace

// Small factors settle most composites cheaply. What remains passes the strong test to base 2
// exactly when it is prime or one of the few base-2 pseudoprimes below 2^31, which are listed.
// The tests check this against a sieve for every input.
bool IsPrime(std::int32_t n) {
    if (n < 2) return false;
    const auto u = static_cast<std::uint32_t>(n);
    if (u < 64) return (kPrimesBelow64 >> u) & 1;
    if (HasFactorAmong<2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61>(u)) {
        return false;
    }
    return IsStrongProbablePrimeBase2(u) && !kPseudoprimeSet.Contains(u);
}
