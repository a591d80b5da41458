/*
 * Writes chosen bytes to the input file, reads them back through TNumberFile and checks which
 * number or error code comes out. Most of the work is one parameterised test fed by three tables
 * of ReadCase: layout, decimal and hexadecimal. Its steps run Open, ReadInteger, SkipLine, Close,
 * and a bad number is expected to surface at SkipLine, not at ReadInteger. The tests after that
 * cover files that cannot be opened or read, reuse of one reader object, and file sharing on
 * Windows. The last table needs no file: it ties error codes to their messages.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "check/InOutError.h"
#include "check/NumberFile.h"
#include "tests/support/InputDirectory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

struct ReadCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits or underscores.
    const char* name;
    // A std::string and not a C string, because some cases contain zero bytes, which would cut a C
    // string short.
    std::string bytes;
    std::int32_t value;  // expected when code is 0
    int code;            // the failure the reading step raises, or 0
};

// The 32 bytes from 0x00 to 0x20 without 0x1A, which marks the end of the input: with it in front,
// the number after the blanks would never be reached.
std::string AllBlankBytes() {
    std::string blanks;
    for (int byte = 0x00; byte <= 0x20; ++byte) {
        if (byte != 0x1A) blanks += static_cast<char>(byte);
    }
    return blanks;
}

ReadCase Value(const char* name, std::string bytes, std::int32_t value) {
    return {.name = name, .bytes = std::move(bytes), .value = value, .code = 0};
}
// The value 0 is only a filler: the test compares values only when the expected code is 0.
ReadCase Fails(const char* name, std::string bytes, int code) {
    return {.name = name, .bytes = std::move(bytes), .value = 0, .code = code};
}

// A token that is malformed or out of range gives kInvalid; input that ends before any token
// starts gives kNoNumber.
constexpr int kInvalid = io_code::kInvalidNumber;
constexpr int kNoNumber = io_code::kReadBeyondEnd;

// WithParamInterface adds only the parameter. InputDirectory is already a test fixture, and
// TestWithParam would bring in a second ::testing::Test base.
class ReadNumber : public InputDirectory, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNumber, YieldsValueOrRaisesAtEndOfSkipLine) {
    WriteInput(GetParam().bytes);
    TNumberFile file;
    file.Open();
    std::int32_t value = 0;
    // Must stay quiet even for input such as "abc": the failure is held back until SkipLine, where
    // the code is collected.
    EXPECT_NO_THROW(value = file.ReadInteger());
    int code = 0;
    try {
        file.SkipLine();
    } catch (const EInOutError& error) {
        code = error.ErrorCode();
    }
    // Closed before the checks, after a failed read as well as after a good one.
    file.Close();
    EXPECT_EQ(code, GetParam().code);
    if (GetParam().code == 0) {
        EXPECT_EQ(value, GetParam().value);
    }
}

// Where a digit or a letter from a to f follows 0x1A, the literal is split: "\x1A9" would be read
// as one overlong hex escape. Joined at run time, the bytes 7, 0x1A, 9 must give 7, and a 5 behind
// a leading 0x1A must count as no number at all.
INSTANTIATE_TEST_SUITE_P(
    Layout, ReadNumber,
    ::testing::Values(Value("Plain", "17\n", 17), Value("NoLineBreak", "17", 17),
                      Value("CrLf", "17\r\n", 17),
                      Value("BlanksAndLinesBefore", "\t\r\n  \n\r 17\n", 17),
                      Value("EveryBlankByteBefore", AllBlankBytes() + "17", 17),
                      Value("WordsAfter", "17 is the number\nand 4 is not\n", 17),
                      Value("SecondLineNeverRead", "4\n7\n", 4),
                      Value("InvalidSecondLineNeverRead", "4\nabc\n", 4),
                      Value("EndMarkEndsToken", std::string("7\x1A") + "9", 7),
                      Value("BytesAfterEndMarkIgnored", std::string("12\x1A") + "abc", 12),
                      Fails("Empty", "", kNoNumber), Fails("BlanksOnly", " \t\r\n \n", kNoNumber),
                      Fails("EndMarkFirst", std::string("\x1A") + "5", kNoNumber),
                      Fails("BlanksThenEndMark", std::string(" \n\x1A") + "5", kNoNumber)),
    [](const auto& info) { return std::string(info.param.name); });

// The limits are tested from both sides: 2147483647 is read, 2147483648 fails, and the negative
// side reaches one further. Leading zeros neither count towards the size nor mean octal, so "010"
// is 10. A byte above 0x20, such as 0xA0, is no blank but part of the token, which makes "17\xA0"
// invalid.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ReadNumber,
    ::testing::Values(Value("Plus", "+7", 7), Value("Minus", "-7", -7), Value("Zero", "0", 0),
                      Value("MinusZero", "-0", 0), Value("LeadingZeros", "010", 10),
                      Value("Largest", "2147483647", INT_MAX),
                      Value("Smallest", "-2147483648", INT_MIN),
                      Value("LongRunOfZeros", std::string(38, '0') + "7", 7),
                      Value("ZerosPastTheReadBuffer", std::string(100000, '0') + "13", 13),
                      Fails("PastLargest", "2147483648", kInvalid),
                      Fails("PastSmallest", "-2147483649", kInvalid),
                      Fails("FarPastLargest", "99999999999999999999999999", kInvalid),
                      Fails("PlusAlone", "+", kInvalid), Fails("MinusAlone", "-", kInvalid),
                      Fails("DoubleSign", "--7", kInvalid),
                      Fails("TrailingLetters", "17abc", kInvalid),
                      Fails("DecimalPoint", "1.5", kInvalid), Fails("Comma", "1,5", kInvalid),
                      Fails("HighByte", "17\xA0", kInvalid),
                      Fails("ByteOrderMark",
                            "\xEF\xBB\xBF"
                            "17",
                            kInvalid),
                      Fails("InvalidAfterLongRun", std::string(100000, '1') + "z", kInvalid)),
    [](const auto& info) { return std::string(info.param.name); });

// Up to eight significant digits are taken as a 32-bit pattern, so $ffffffff is -1 and $80000000
// is INT_MIN. Zeros in front are not counted: twelve of them before ffffffff still give -1, while
// $100000000 has nine significant digits and fails. A sign cannot be combined with a prefix, and a
// prefix needs at least one digit after it.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ReadNumber,
    ::testing::Values(Value("Dollar", "$11", 17), Value("LowerX", "x11", 17),
                      Value("UpperX", "X11", 17), Value("ZeroX", "0x11", 17),
                      Value("ZeroUpperX", "0X11", 17), Value("MixedCase", "$aBcDeF", 0xABCDEF),
                      Value("AllOnesIsMinusOne", "$ffffffff", -1),
                      Value("TopBitIsSmallest", "$80000000", INT_MIN),
                      Value("LargestPositive", "0x7FFFFFFF", INT_MAX),
                      Value("LeadingZerosDoNotCount", "$000000000000ffffffff", -1),
                      Value("ZeroDigits", "0x0000", 0), Fails("NineDigits", "$100000000", kInvalid),
                      Fails("MinusDollar", "-$11", kInvalid), Fails("PlusDollar", "+$10", kInvalid),
                      Fails("MinusZeroX", "-0x10", kInvalid), Fails("ZeroXAlone", "0x", kInvalid),
                      Fails("DollarAlone", "$", kInvalid), Fails("XAlone", "x", kInvalid),
                      Fails("PrefixNotAtStart", "00x1", kInvalid),
                      Fails("DoublePrefix", "$$1", kInvalid),
                      Fails("NotAHexDigit", "$1g", kInvalid)),
    [](const auto& info) { return std::string(info.param.name); });

using NumberFileErrors = InputDirectory;

// The code that Open raises, or 0 when it succeeds, so that an unexpected success shows up as a
// mismatch in the caller's comparison.
int OpenFailure() {
    TNumberFile file;
    try {
        file.Open();
    } catch (const EInOutError& error) {
        return error.ErrorCode();
    }
    return 0;
}

TEST_F(NumberFileErrors, MissingFileIsFileNotFound) {
    TNumberFile file;
    try {
        file.Open();
        FAIL() << "Open succeeded without an input file";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 2);
        EXPECT_STREQ(error.what(), "File not found");
    }
    // Closing after a failed Open must do no harm, since there is no open file to close.
    EXPECT_NO_THROW(file.Close());
}

TEST_F(NumberFileErrors, DirectoryIsAccessDenied) {
    // The path exists here but names a directory, which must not be reported as a missing file.
    std::filesystem::create_directory(InputPath());
    EXPECT_EQ(OpenFailure(), io_code::kAccessDenied);
}

// One reader object is used twice. The failure pending from "abc" must not survive into the second
// Open, or SkipLine would raise it again for the valid 29.
TEST_F(NumberFileErrors, FileIsReadAfreshOnEachOpen) {
    TNumberFile file;
    WriteInput("abc");
    file.Open();
    file.ReadInteger();
    EXPECT_THROW(file.SkipLine(), EInOutError);
    file.Close();

    WriteInput("29");
    file.Open();
    EXPECT_EQ(file.ReadInteger(), 29);
    EXPECT_NO_THROW(file.SkipLine());
    file.Close();
}

#ifndef _WIN32
// A plain blocking open of a FIFO waits until someone opens it for writing, so a reader that did
// that would hang this test.
TEST_F(NumberFileErrors, FifoWithoutWriterIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(InputPath().c_str(), 0600), 0);
    EXPECT_EQ(OpenFailure(), io_code::kAccessDenied);
}

// /dev/zero yields zero bytes without end. They count as blanks, so reading it would reach neither
// a token nor the end of the input.
TEST_F(NumberFileErrors, DeviceIsRefused) {
    std::filesystem::create_symlink("/dev/zero", InputPath());
    EXPECT_EQ(OpenFailure(), io_code::kAccessDenied);
}

// Reading the first page of our own memory fails with EIO, the one errno whose number (5) is
// also a code with a message of its own: it must not read "File access denied".
TEST_F(NumberFileErrors, ReadFailureKeepsItsOwnCodeAndMessage) {
    std::filesystem::create_symlink("/proc/self/mem", InputPath());
    TNumberFile file;
    file.Open();
    // The read fails, but as with a bad number nothing is raised until SkipLine.
    file.ReadInteger();
    try {
        file.SkipLine();
        FAIL() << "the failed read was not raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 1005);
        EXPECT_STREQ(error.what(), "I/O error 1005");
    }
    EXPECT_NO_THROW(file.Close());
}
#endif

#ifdef _WIN32
// Shares both reading and writing, so when two opens clash the refusal comes from the access or
// sharing that TNumberFile asks for. Returns INVALID_HANDLE_VALUE on failure; the caller closes a
// valid handle.
HANDLE OpenInput(const std::filesystem::path& path, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(NumberFileErrors, FileHeldOpenForWritingIsASharingViolation) {
    WriteInput("17");
    HANDLE writer = OpenInput(InputPath(), GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    TNumberFile file;
    try {
        file.Open();
        ADD_FAILURE() << "opened a file that another program writes";
    } catch (const EInOutError& error) {
        // ERROR_SHARING_VIOLATION is 32, which has no message of its own, hence the general text
        // with the number.
        EXPECT_EQ(error.ErrorCode(), ERROR_SHARING_VIOLATION);
        EXPECT_STREQ(error.what(), "I/O error 32");
    }
    CloseHandle(writer);
}

TEST_F(NumberFileErrors, WhileOpenOthersMayReadButNotWrite) {
    WriteInput("17");
    TNumberFile file;
    file.Open();
    HANDLE reader = OpenInput(InputPath(), GENERIC_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    HANDLE writer = OpenInput(InputPath(), GENERIC_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Asked before the handles are closed, since later system calls may replace the thread's last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    file.Close();
}
#endif

struct MessageCase {
    int code;
    const char* message;
};

class ErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessage, FollowsTheCode) {
    const EInOutError error(GetParam().code);
    EXPECT_EQ(error.ErrorCode(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
}

// Codes without a message of their own fall back to "I/O error" and the number in decimal, sign
// included, as 32, 1005 and -1 show.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorMessage,
    ::testing::Values(MessageCase{2, "File not found"}, MessageCase{3, "Invalid filename"},
                      MessageCase{4, "Too many open files"}, MessageCase{5, "File access denied"},
                      MessageCase{100, "Read beyond end of file"}, MessageCase{101, "Disk full"},
                      MessageCase{106, "Invalid numeric input"}, MessageCase{32, "I/O error 32"},
                      MessageCase{1005, "I/O error 1005"}, MessageCase{-1, "I/O error -1"}));

}  // namespace
