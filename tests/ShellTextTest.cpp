/*
 * Pins down two text rules with tables in which each row runs as a separate test: the application
 * title derived from the executable's path, and the full stop added to an error message. Paths are
 * also split differently per platform, so one title test is chosen at compile time.
 */
#include <gtest/gtest.h>

#include "ui/ShellText.h"

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleRule, FromExecutablePath) {
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

// The rows together fix the rule: take the part after the last slash, cut it at its first dot,
// keep the first character and lower the rest. So "Prime.Check.exe" gives "Prime", "primecheck"
// gains no capital, and ".hidden" leaves nothing. The Cyrillic rows need whole characters lowered,
// not single bytes.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationTitleRule,
                         ::testing::Values(TitleCase{"CHECKER.EXE", "Checker"},
                                           TitleCase{"/usr/bin/primecheck", "primecheck"},
                                           TitleCase{"/opt/Prime.Check.exe", "Prime"},
                                           TitleCase{"PrimeCheck", "Primecheck"},
                                           TitleCase{"/home/user/build.d/TOOL", "Tool"},
                                           TitleCase{"/tmp/ПРОСТОЕ.exe", "Простое"},
                                           TitleCase{"/tmp/ЁЛКА", "Ёлка"},
                                           TitleCase{"/tmp/.hidden", ""}, TitleCase{"", ""},
                                           TitleCase{"/tmp/x1Y2", "x1y2"}));

#ifdef _WIN32
TEST(ApplicationTitle, BackslashSeparatesDirectoriesOnWindows) {
    EXPECT_EQ(ApplicationTitle("C:\\Tools\\CHECKER.EXE"), "Checker");
}
#else
// The whole of "back\SLASH" is one name here, so its capitals are lowered and nothing is cut off.
TEST(ApplicationTitle, BackslashIsPartOfAFileNameOnLinux) {
    EXPECT_EQ(ApplicationTitle("/tmp/back\\SLASH"), "back\\slash");
}
#endif

struct ErrorTextCase {
    const char* message;
    const char* text;
};

class ErrorBoxTextRule : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorBoxTextRule, AppendsFullStopAfterBytesAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().text);
}

// The last byte decides: '/' (0x2F) is above '.' (0x2E) and gets a stop, '-' (0x2D) does not. The
// Cyrillic row ends in byte 0xB0, which counts as above only when compared unsigned.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTextRule,
                         ::testing::Values(ErrorTextCase{"File not found", "File not found."},
                                           ErrorTextCase{"I/O error 21", "I/O error 21."},
                                           ErrorTextCase{"Already ends.", "Already ends."},
                                           ErrorTextCase{"Dash-", "Dash-"},  // '-' sorts before '.'
                                           ErrorTextCase{"Slash/", "Slash/."},
                                           ErrorTextCase{"", ""},
                                           ErrorTextCase{"Ошибка", "Ошибка."}));

}  // namespace
