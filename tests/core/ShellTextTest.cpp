/*
 * Checks two text rules with tables: the application title derived from the executable's path, and
 * the full stop added to an error message. TitleOf hides the platform's string type, so one table
 * of UTF-8 literals serves Windows and Linux alike. Further tables hold the paths whose separators
 * or encoding matter on one platform only.
 */
#include <gtest/gtest.h>

#include "ui/ShellText.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The title as each platform derives it, for a path and a title written in UTF-8 here. Windows gets
// the path in UTF-16, as GetModuleFileNameW gives it; Linux gets the path's bytes.
#ifdef _WIN32
std::wstring Widen(std::string_view text) {
    // UTF-16 never needs more units than UTF-8 needs bytes, so this is room enough.
    std::wstring wide(text.size(), L'\0');
    // Trims to the units actually written. For an empty text the call returns 0, which leaves the
    // string empty.
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    return wide;
}

std::string TitleOf(std::string_view path) {
    const std::wstring title = ApplicationTitle(Widen(path));
    // One UTF-16 unit becomes at most three bytes and a surrogate pair four, so four bytes a unit
    // always suffice.
    std::string narrow(title.size() * 4, '\0');
    narrow.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, title.data(), static_cast<int>(title.size()), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr)));
    return narrow;
}
#else
std::string TitleOf(std::string_view path) { return ApplicationTitle(path).toStdString(); }
#endif

struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleRule, FromExecutablePath) {
    EXPECT_EQ(TitleOf(GetParam().path), GetParam().title);
}

// The title is the file name up to its first dot, with its first character kept as it is and the
// rest in lower case: "Prime.Check.exe" gives "Prime", and "primecheck" gets no capital. A dot in
// a folder name does not count, and ".hidden" leaves nothing before its dot. In the surrogate pair
// case, lower case must start after both units of the first character.
INSTANTIATE_TEST_SUITE_P(
    EveryPlatform, ApplicationTitleRule,
    ::testing::Values(TitleCase{"CHECKER.EXE", "Checker"},
                      TitleCase{"/opt/ΠΡΙΜΕ", "Πριμε"},          // Greek
                      TitleCase{"/tmp/ПРОСТОЕ.EXE", "Простое"},  // Cyrillic
                      TitleCase{"/tmp/ЁЛКА", "Ёлка"},            // Cyrillic beyond А..Я
                      TitleCase{"/tmp/ÀÉÎÕÜ", "Àéîõü"},          // Latin-1
                      TitleCase{"/tmp/ŁÓDŹ", "Łódź"},            // Latin Extended-A
                      TitleCase{"/tmp/ԱՐԵՎ", "Արեվ"},            // Armenian
                      TitleCase{"/tmp/𝐀BC", "𝐀bc"},  // first character is a surrogate pair
                      TitleCase{"/usr/bin/primecheck", "primecheck"},
                      TitleCase{"/opt/Prime.Check.exe", "Prime"},
                      TitleCase{"/home/user/build.d/TOOL", "Tool"}, TitleCase{"/tmp/.hidden", ""},
                      TitleCase{"", ""}, TitleCase{"/tmp/x1Y2", "x1y2"}));

#ifdef _WIN32
// Both separators count here, even mixed: "D:/mixed\PATH/NAME.exe" is cut after the last slash and
// gives "Name".
INSTANTIATE_TEST_SUITE_P(Windows, ApplicationTitleRule,
                         ::testing::Values(TitleCase{"C:\\Tools\\CHECKER.EXE", "Checker"},
                                           TitleCase{"C:\\Программы\\ΠΡΙΜΕ.EXE", "Πριμε"},
                                           TitleCase{"D:/mixed\\PATH/NAME.exe", "Name"}));
#else
// Linux gives bytes: folders written in another encoding do not reach the title, and a byte that
// is not UTF-8 in the file name shows as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Linux, ApplicationTitleRule,
    ::testing::Values(TitleCase{"/tmp/\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB/CHECKER.EXE", "Checker"},
                      TitleCase{"/tmp/CHE\xFF"
                                "CKER.EXE",
                                "Che\uFFFD"
                                "cker"},
                      TitleCase{"/tmp/\xCF\xD0\xCE\xD1\xD2\xCE\xC5",
                                "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                      TitleCase{"/tmp/back\\SLASH", "back\\slash"}));
#endif

struct ErrorTextCase {
    const char* message;
    const char* text;
};

class ErrorBoxTextRule : public ::testing::TestWithParam<ErrorTextCase> {};

// A full stop is added only if the last byte is greater than '.' (0x2E), so a message that already
// ends in one is left alone.
TEST_P(ErrorBoxTextRule, AppendsFullStopAfterBytesAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().text);
}

// '-' is 0x2D and gets no stop, while '/' is 0x2F and does. An empty message has no last byte and
// stays empty. "Ошибка" ends in the byte 0xB0, which is above '.' only when compared as unsigned.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxTextRule,
                         ::testing::Values(ErrorTextCase{"File not found", "File not found."},
                                           ErrorTextCase{"I/O error 21", "I/O error 21."},
                                           ErrorTextCase{"Already ends.", "Already ends."},
                                           ErrorTextCase{"Dash-", "Dash-"},  // '-' sorts before '.'
                                           ErrorTextCase{"Slash/", "Slash/."},
                                           ErrorTextCase{"", ""},
                                           ErrorTextCase{"Ошибка", "Ошибка."}));

}  // namespace
