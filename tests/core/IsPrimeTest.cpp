#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "check/IsPrime.h"

namespace {

// The obvious definition, slow but beyond doubt.
bool IsPrimeByTrialDivision(std::int64_t n) {
    if (n < 2) return false;
    for (std::int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

struct PrimeCase {
    std::int32_t n;
    bool prime;
};

class IsPrimeKnown : public ::testing::TestWithParam<PrimeCase> {};

TEST_P(IsPrimeKnown, Verdict) {
    EXPECT_EQ(IsPrime(GetParam().n), GetParam().prime) << GetParam().n;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsPrimeKnown,
    ::testing::Values(
        // Numbers below 2 are not prime, 1 and -1 included.
        PrimeCase{1, false}, PrimeCase{-1, false}, PrimeCase{0, false}, PrimeCase{-2, false},
        PrimeCase{-3, false}, PrimeCase{-7, false}, PrimeCase{INT_MIN, false},
        PrimeCase{INT_MIN + 1, false}, PrimeCase{2, true}, PrimeCase{3, true}, PrimeCase{17, true},
        PrimeCase{61, true}, PrimeCase{67, true}, PrimeCase{4, false}, PrimeCase{9, false},
        PrimeCase{513, false}, PrimeCase{1025, false}, PrimeCase{INT_MAX, true},
        PrimeCase{INT_MAX - 2, false},
        // Strong pseudoprimes to base 2, which that test alone would let through.
        PrimeCase{2047, false}, PrimeCase{3277, false}, PrimeCase{4033, false},
        PrimeCase{42799, false}, PrimeCase{426770437, false}, PrimeCase{2147418113, false},
        // Carmichael numbers.
        PrimeCase{561, false}, PrimeCase{41041, false}, PrimeCase{825265, false},
        // Squares of primes above the small factors that are tried first.
        PrimeCase{67 * 67, false}, PrimeCase{46337 * 46337, false},
        // The largest primes below 2^31 after 2147483647.
        PrimeCase{2147483629, true}, PrimeCase{2147483587, true}, PrimeCase{2147483579, true}));

TEST(IsPrime, AgreesWithTrialDivisionOnSmallNumbers) {
    for (std::int32_t n = -1000; n <= 200000; ++n) {
        ASSERT_EQ(IsPrime(n), IsPrimeByTrialDivision(n)) << n;
    }
}

TEST(IsPrime, AgreesWithTrialDivisionBelowTheLargestInput) {
    for (std::int32_t n = INT_MAX; n > INT_MAX - 20000; --n) {
        ASSERT_EQ(IsPrime(n), IsPrimeByTrialDivision(n)) << n;
    }
}

}  // namespace
