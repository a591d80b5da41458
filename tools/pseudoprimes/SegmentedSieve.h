// A segmented sieve of Eratosthenes over [0, 2^31): the independent reference that IsPrime and
// the table of base-2 pseudoprimes are checked against.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace sieve {

inline constexpr std::int64_t kLimit = std::int64_t{1} << 31;

inline std::vector<std::int64_t> PrimesUpTo(std::int64_t limit) {
    std::vector<bool> composite(static_cast<std::size_t>(limit + 1));
    std::vector<std::int64_t> primes;
    for (std::int64_t i = 2; i <= limit; ++i) {
        if (composite[static_cast<std::size_t>(i)]) continue;
        primes.push_back(i);
        for (std::int64_t j = i * i; j <= limit; j += i)
            composite[static_cast<std::size_t>(j)] = true;
    }
    return primes;
}

// Calls visit(begin, isPrime) for consecutive segments covering [0, kLimit), where isPrime[i]
// tells whether begin + i is prime; segments go to all cores, so visit must be thread-safe. Stops
// early once visit returns false.
template <class Visit>
void ForEachSegment(Visit visit) {
    constexpr std::int64_t kSegment = std::int64_t{1} << 22;
    const std::vector<std::int64_t> sievingPrimes = PrimesUpTo(46341);  // 46341^2 > 2^31
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        std::vector<char> isPrime(kSegment);
        while (!stop) {
            const std::int64_t begin = next.fetch_add(kSegment);
            if (begin >= kLimit) break;
            std::ranges::fill(isPrime, 1);
            for (std::int64_t n = begin; n < 2; ++n) isPrime[static_cast<std::size_t>(n)] = 0;
            const std::int64_t end = begin + kSegment;
            for (const std::int64_t p : sievingPrimes) {
                if (p * p >= end) break;
                for (std::int64_t m = std::max(p * p, (begin + p - 1) / p * p); m < end; m += p) {
                    isPrime[static_cast<std::size_t>(m - begin)] = 0;
                }
            }
            if (!visit(begin, isPrime)) stop = true;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        workers.emplace_back(work);
    }
    for (auto& worker : workers) worker.join();
}

}  // namespace sieve
