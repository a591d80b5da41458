// Checks IsPrime on every 32-bit signed integer against a sieve of Eratosthenes: about a minute
// on two cores in an optimised build.
//
// Where another build proves every input natively with the same arithmetic, as under an emulator
// (tests/core/CMakeLists.txt says which builds), PRIMECHECK_SAMPLE_EVERY=K asks for a sample
// instead, checked against trial division: every K-th input, and every input near the ends of the
// range, near 0 and near each listed base-2 pseudoprime. It proves that this build's compiler
// agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "check/IsPrime.h"
#include "check/StrongProbablePrime.h"
#include "tools/pseudoprimes/SegmentedSieve.h"

namespace {

constexpr std::uint32_t kBase2Pseudoprimes[] = {
#include "check/Base2Pseudoprimes.inc"
};

// How far around the ends of the range and around 0 the sample takes every input, and how far
// around each pseudoprime.
constexpr std::int64_t kEdgeRadius = std::int64_t{1} << 16;
constexpr std::int64_t kPseudoprimeRadius = std::int64_t{1} << 8;
constexpr std::int64_t kNone = INT64_MIN;  // no input found

// K of PRIMECHECK_SAMPLE_EVERY, or 0 where every input is to be checked.
std::int64_t SampleEvery() {
    const char* every = std::getenv("PRIMECHECK_SAMPLE_EVERY");
    return every ? std::atoll(every) : 0;
}

// A stretch of inputs, [from, to) in steps of step.
struct Run {
    std::int64_t from;
    std::int64_t to;
    std::int64_t step;
};

// The sample in [begin, end): every K-th input from begin, and every one in the stretches around
// the edges and the pseudoprimes (some inputs come twice).
std::vector<Run> Sample(std::int64_t begin, std::int64_t end, std::int64_t every) {
    std::vector<Run> runs;
    const std::int64_t span = every << 16;  // a share of the work, for one core at a time
    for (std::int64_t from = begin; from < end; from += span) {
        runs.push_back({from, std::min(from + span, end), every});
    }
    const auto around = [&](std::int64_t centre, std::int64_t radius) {
        const std::int64_t from = std::max(centre - radius, begin);
        const std::int64_t to = std::min(centre + radius + 1, end);
        if (from < to) runs.push_back({from, to, 1});
    };
    for (std::int64_t edge : {std::int64_t{INT32_MIN}, std::int64_t{0}, std::int64_t{INT32_MAX}}) {
        around(edge, kEdgeRadius);
    }
    for (std::int64_t pseudoprime : kBase2Pseudoprimes) around(pseudoprime, kPseudoprimeRadius);
    std::int64_t count = 0;
    for (const Run& run : runs) count += (run.to - run.from + run.step - 1) / run.step;
    std::printf(
        "a sample of %lld inputs in [%lld, %lld): every %lldth, and every one "
        "within %lld of -2^31, 0 and 2^31 - 1 and within %lld of each of the %zu listed base-2 "
        "pseudoprimes\n",
        static_cast<long long>(count), static_cast<long long>(begin), static_cast<long long>(end),
        static_cast<long long>(every), static_cast<long long>(kEdgeRadius),
        static_cast<long long>(kPseudoprimeRadius), std::size(kBase2Pseudoprimes));
    return runs;
}

// An input of the sample for which IsPrime disagrees with trial division by the primes up to its
// square root, if any; the runs go to all cores.
std::optional<std::int32_t> FindWrong(const std::vector<Run>& runs) {
    const std::vector<std::int64_t> primes = sieve::PrimesUpTo(46341);  // 46341^2 > 2^31
    const auto isPrime = [&](std::int32_t n) {
        if (n < 2) return false;
        const auto u = static_cast<std::uint32_t>(n);
        for (std::int64_t p : primes) {
            const auto d = static_cast<std::uint32_t>(p);
            if (d * d > u) break;
            if (u % d == 0) return false;
        }
        return true;
    };
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> wrong{kNone};
    const auto work = [&] {
        for (std::size_t i; wrong == kNone && (i = next++) < runs.size();) {
            for (std::int64_t n = runs[i].from; n < runs[i].to; n += runs[i].step) {
                if (IsPrime(static_cast<std::int32_t>(n)) !=
                    isPrime(static_cast<std::int32_t>(n))) {
                    wrong = n;
                    break;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        workers.emplace_back(work);
    }
    for (auto& worker : workers) worker.join();
    if (wrong == kNone) return std::nullopt;
    return static_cast<std::int32_t>(wrong.load());
}

TEST(IsPrimeExhaustive, AgreesWithSieveOnEveryNonNegativeInt32) {
#if defined(PRIMECHECK_MONTGOMERY32) || !defined(__SIZEOF_INT128__)
    ASSERT_EQ(MontgomeryRadixBits(), 32) << "this build must prove the 32-bit arithmetic";
#endif
    std::printf("Montgomery arithmetic with R = 2^%d\n", MontgomeryRadixBits());
    if (const std::int64_t every = SampleEvery()) {
        const auto wrong = FindWrong(Sample(0, sieve::kLimit, every));
        EXPECT_FALSE(wrong) << "IsPrime is wrong for " << *wrong;
        return;
    }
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
    if (const std::int64_t every = SampleEvery()) {
        const auto wrong = FindWrong(Sample(INT32_MIN, 0, every));
        EXPECT_FALSE(wrong) << "IsPrime says " << *wrong << " is prime";
        return;
    }
    std::int64_t firstPrime = 0;
    for (std::int64_t n = INT32_MIN; n < 0 && firstPrime == 0; ++n) {
        if (IsPrime(static_cast<std::int32_t>(n))) firstPrime = n;
    }
    EXPECT_EQ(firstPrime, 0);
}

}  // namespace
