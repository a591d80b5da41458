// IsPrime beside the plain top-down search and FLINT's n_is_prime, and the input file reader
// beside a bare read() of the same file. Prints each case's time as a ratio to the baseline of
// its group, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <flint/ulong_extras.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "check/IsPrime.h"
#include "check/NumberFile.h"

namespace {

// The baseline: the search from about n/2 down through odd candidates until one divides n.
bool IsPrimeTopDown(std::int32_t n) {
    if (n == 2) return true;
    if ((n & 1) == 0) return false;
    std::int32_t d = n / 2;
    if ((d & 1) == 0) ++d;
    while (n % d != 0) d -= 2;
    return d == 1;
}

bool IsPrimeFlint(std::int32_t n) { return n >= 2 && n_is_prime(static_cast<mp_limb_t>(n)); }

std::vector<std::int32_t> PrimesNearTop(int count) {
    std::vector<std::int32_t> primes;
    for (std::int32_t n = INT_MAX; static_cast<int>(primes.size()) < count; n -= 2) {
        if (IsPrime(n)) primes.push_back(n);
    }
    return primes;
}

std::vector<std::int32_t> AnyInputs(int count) {
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::int32_t> any(INT_MIN, INT_MAX);
    std::vector<std::int32_t> inputs(static_cast<std::size_t>(count));
    for (auto& n : inputs) n = any(random);
    return inputs;
}

template <bool (*Test)(std::int32_t)>
void OnInputs(benchmark::State& state, const std::vector<std::int32_t>& inputs) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Test(inputs[i]));
        if (++i == inputs.size()) i = 0;
    }
}

const std::vector<std::int32_t> kLargestPrime = {INT_MAX};
const std::vector<std::int32_t> kPrimesNearTop = PrimesNearTop(64);
// The top-down search would need hours for thousands of random inputs; these 64 cover the mix.
const std::vector<std::int32_t> kAnyInputs = AnyInputs(64);

void LargestPrime_TopDown(benchmark::State& s) { OnInputs<IsPrimeTopDown>(s, kLargestPrime); }
void LargestPrime_Flint(benchmark::State& s) { OnInputs<IsPrimeFlint>(s, kLargestPrime); }
void LargestPrime_IsPrime(benchmark::State& s) { OnInputs<IsPrime>(s, kLargestPrime); }
void PrimesNearTop_TopDown(benchmark::State& s) { OnInputs<IsPrimeTopDown>(s, kPrimesNearTop); }
void PrimesNearTop_Flint(benchmark::State& s) { OnInputs<IsPrimeFlint>(s, kPrimesNearTop); }
void PrimesNearTop_IsPrime(benchmark::State& s) { OnInputs<IsPrime>(s, kPrimesNearTop); }
void AnyInput_TopDown(benchmark::State& s) { OnInputs<IsPrimeTopDown>(s, kAnyInputs); }
void AnyInput_Flint(benchmark::State& s) { OnInputs<IsPrimeFlint>(s, kAnyInputs); }
void AnyInput_IsPrime(benchmark::State& s) { OnInputs<IsPrime>(s, kAnyInputs); }

BENCHMARK(LargestPrime_TopDown)->Unit(benchmark::kNanosecond)->MinTime(2.0);
BENCHMARK(LargestPrime_Flint);
BENCHMARK(LargestPrime_IsPrime);
BENCHMARK(PrimesNearTop_TopDown)->Unit(benchmark::kNanosecond)->MinTime(2.0);
BENCHMARK(PrimesNearTop_Flint);
BENCHMARK(PrimesNearTop_IsPrime);
BENCHMARK(AnyInput_TopDown)->Unit(benchmark::kNanosecond)->MinTime(2.0);
BENCHMARK(AnyInput_Flint);
BENCHMARK(AnyInput_IsPrime);

// A 100 MiB input file of blanks with the number at its end, in a directory of its own.
class LargeInput {
public:
    LargeInput() {
        directory_ = std::filesystem::temp_directory_path() / "primecheck-bench";
        std::filesystem::create_directories(directory_);
        std::ofstream out(directory_ / "in.txt", std::ios::binary | std::ios::trunc);
        const std::string blanks(1 << 20, ' ');
        for (int i = 0; i < 100; ++i) out << blanks;
        out << "2147483647\n";
    }
    ~LargeInput() { std::filesystem::remove_all(directory_); }
    const std::filesystem::path& Directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};

void LargeFile_BareRead(benchmark::State& state) {
    LargeInput input;
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        const int fd = ::open((input.Directory() / "in.txt").c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

void LargeFile_NumberFile(benchmark::State& state) {
    LargeInput input;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(input.Directory());
    for (auto _ : state) {
        TNumberFile file;
        file.Open();
        benchmark::DoNotOptimize(file.ReadInteger());
        file.SkipLine();
        file.Close();
    }
    std::filesystem::current_path(previous);
}

BENCHMARK(LargeFile_BareRead)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeFile_NumberFile)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each case's time per iteration against the first case of its
// group (the part of the name before the underscore).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const std::string group = name.substr(0, name.find('_'));
            const double nanoseconds =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            if (!baseline_.count(group)) baseline_[group] = {name, nanoseconds};
            rows_.push_back({name, nanoseconds, baseline_[group]});
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-36s %16s  %s\n", "case", "ns per call", "speed-up (baseline time / time)");
        for (const Row& row : rows_) {
            std::printf("%-36s %16.1f  %.3g x %s", row.name.c_str(), row.nanoseconds,
                        row.baseline.nanoseconds / row.nanoseconds, row.baseline.name.c_str());
            // IsPrime against the library a user would otherwise reach for, too.
            const std::string group = row.name.substr(0, row.name.find('_'));
            for (const Row& other : rows_) {
                if (row.name == group + "_IsPrime" && other.name == group + "_Flint") {
                    std::printf(", %.3g x %s", other.nanoseconds / row.nanoseconds,
                                other.name.c_str());
                }
            }
            std::printf("\n");
        }
    }

private:
    struct Baseline {
        std::string name;
        double nanoseconds;
    };
    struct Row {
        std::string name;
        double nanoseconds;
        Baseline baseline;
    };
    std::map<std::string, Baseline> baseline_;
    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
