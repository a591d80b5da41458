// libFuzzer target for the input file reader. Each input becomes in.txt in a directory of the
// fuzzer's own; the reading step's outcome (the number, or the error's code and message) must be
// what a reference reader below says, and every number read must get the verdict of trial
// division. The reference is written from the file format's rules alone, on purpose in another
// style than the reader: whole strings and std::from_chars instead of a byte-at-a-time machine.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "check/InOutError.h"
#include "check/IsPrime.h"
#include "check/NumberFile.h"

namespace {

// What the reading step gives: a number (code 0), or an error's code and message.
struct Outcome {
    int code = 0;
    std::string message;
    std::int32_t value = 0;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string Describe(const Outcome& outcome) {
    if (outcome.code == 0) return "the number " + std::to_string(outcome.value);
    return "error " + std::to_string(outcome.code) + " \"" + outcome.message + "\"";
}

// --- The reference reader ---------------------------------------------------------------------

// Bytes 0x00..0x20 separate; 0x1A ends the input and is cut off before blanks are looked at.
bool IsBlank(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

// The magnitude spelled by `digits` in `base`: at least one digit, nothing else.
std::optional<std::uint64_t> Magnitude(std::string_view digits, int base) {
    std::uint64_t magnitude = 0;
    const char* const begin = digits.data();
    const char* const end = begin + digits.size();
    const auto [stop, error] = std::from_chars(begin, end, magnitude, base);
    if (digits.empty() || stop != end || error != std::errc()) return std::nullopt;
    return magnitude;
}

// Up to eight significant hexadecimal digits, taken as two's complement.
std::optional<std::int32_t> HexadecimalValue(std::string_view digits) {
    const auto magnitude = Magnitude(digits, 16);
    if (!magnitude || *magnitude > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*magnitude));
}

// An optional sign, then decimal digits, within -2147483648..2147483647.
std::optional<std::int32_t> DecimalValue(std::string_view token) {
    const bool negative = token.starts_with('-');
    if (negative || token.starts_with('+')) token.remove_prefix(1);
    const auto magnitude = Magnitude(token, 10);  // from_chars takes no sign into an unsigned
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (!magnitude || *magnitude > limit) return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> TokenValue(std::string_view token) {
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (token.starts_with(prefix)) return HexadecimalValue(token.substr(prefix.size()));
    }
    return DecimalValue(token);
}

Outcome ReferenceRead(std::string_view input) {
    input = input.substr(0, input.find('\x1A'));
    const std::string_view::const_iterator first = std::ranges::find_if_not(input, IsBlank);
    if (first == input.end())
        return {.code = io_code::kReadBeyondEnd, .message = "Read beyond end of file", .value = 0};
    // The token runs to the next blank or the end of the input, however long it is.
    const std::string_view token(first, std::find_if(first, input.end(), IsBlank));
    const auto value = TokenValue(token);
    if (!value)
        return {.code = io_code::kInvalidNumber, .message = "Invalid numeric input", .value = 0};
    return {.code = 0, .message = "", .value = *value};
}

bool IsPrimeByTrialDivision(std::int32_t n) {
    if (n < 2) return false;
    for (std::int64_t divisor = 2; divisor * divisor <= n; ++divisor) {
        if (n % divisor == 0) return false;
    }
    return true;
}

// --- The reader under test --------------------------------------------------------------------

Outcome ReadWithTheReader() {
    Outcome outcome;
    TNumberFile file;
    try {
        file.Open();
        outcome.value = file.ReadInteger();
        file.SkipLine();
        file.Close();
    } catch (const EInOutError& error) {
        outcome = {.code = error.ErrorCode(), .message = error.what(), .value = 0};
        file.Close();
    }
    return outcome;
}

void WriteInput(const std::string& input) {
    // A new file each time: on ext4, rewriting a truncated file makes its close wait for the disk.
    ::unlink("in.txt");
    std::ofstream out("in.txt", std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!out.flush()) {
        std::cerr << "cannot write in.txt\n";
        std::abort();
    }
}

[[noreturn]] void Finding(const std::string& what) {
    std::cerr << "FINDING: " << what << '\n';
    std::abort();
}

// The fuzzer's directory, which the function that removes it at exit can reach.
std::filesystem::path& Directory() {
    static std::filesystem::path directory;
    return directory;
}

void RemoveDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(Directory(), ignored);
}

}  // namespace

// Runs once: every input is written to in.txt in a fresh directory of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "primecheck-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    Directory() = pattern;
    std::filesystem::current_path(Directory());
    if (std::atexit(RemoveDirectory) != 0) {
        std::cerr << "cannot have the directory removed at exit\n";
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(data, data + size);  // the bytes as text, for both readers
    WriteInput(input);
    const Outcome read = ReadWithTheReader();
    const Outcome expected = ReferenceRead(input);
    if (read != expected) {
        Finding("the reader gives " + Describe(read) + ", the format says " + Describe(expected));
    }
    if (read.code == 0 && IsPrime(read.value) != IsPrimeByTrialDivision(read.value)) {
        Finding("IsPrime(" + std::to_string(read.value) + ") disagrees with trial division");
    }
    return 0;
}
