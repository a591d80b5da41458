// Checks IsPrime on every 32-bit signed integer against a sieve of Eratosthenes: about a minute
// on two cores in an optimised build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "check/IsPrime.h"
#include "check/StrongProbablePrime.h"
#include "tools/SegmentedSieve.h"

namespace {

TEST(IsPrimeExhaustive, AgreesWithSieveOnEveryNonNegativeInt32) {
#if defined(PRIMECHECK_MONTGOMERY32) || !defined(__SIZEOF_INT128__)
    // The macro seen here does not prove how the arithmetic was compiled, so the radix is asked
    // for at run time.
    ASSERT_EQ(MontgomeryRadixBits(), 32) << "this build must prove the 32-bit arithmetic";
#endif
    std::printf("Montgomery arithmetic with R = 2^%d\n", MontgomeryRadixBits());
    // -1 means no mismatch, as no tested number is negative. Atomic, so that segments may be
    // checked concurrently; with several mismatches, the last one stored is reported.
    std::atomic<std::int64_t> wrong{-1};
    sieve::ForEachSegment([&](std::int64_t begin, const std::vector<char>& isPrime) {
        for (std::size_t i = 0; i < isPrime.size(); ++i) {
            const auto n = static_cast<std::int32_t>(begin + static_cast<std::int64_t>(i));
            if (IsPrime(n) != (isPrime[i] != 0)) {
                wrong = n;
                return false;
            }
        }
        return true;
    });
    EXPECT_EQ(wrong.load(), -1) << "IsPrime is wrong for " << wrong.load();
}

TEST(IsPrimeExhaustive, NoNegativeInt32IsPrime) {
    std::int64_t firstPrime = 0;
    // The counter is 64 bits wide and starts at -2147483648. 0 can mean "none found" because the
    // loop ends before reaching it.
    for (std::int64_t n = INT32_MIN; n < 0 && firstPrime == 0; ++n) {
        if (IsPrime(static_cast<std::int32_t>(n))) firstPrime = n;
    }
    EXPECT_EQ(firstPrime, 0);
}

}  // namespace
