// Texts that the application object derives. The rules are shared by every window toolkit; the
// case mapping and the decoding of file names are the platform's own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#ifdef _WIN32
// The application's title, which captions its message boxes: the executable's file name without
// its directory and everything from its first ".", the first character kept and every following
// one lower-cased by Windows ("C:\\Tools\\CHECKER.EXE" gives "Checker").
std::wstring ApplicationTitle(std::wstring_view executablePath);
#else
#include <QString>

// The same title from the bytes of the executable's path as Linux gives them: the file name part,
// decoded as Qt decodes file names (a byte that is not UTF-8 shows as U+FFFD, whatever the
// folders hold), then lower-cased by Qt ("/opt/CHECKER.EXE" gives "Checker").
QString ApplicationTitle(std::string_view executablePath);
#endif

// The parts of the title in a UTF-16 path: its first character, kept as it is, and the rest, which
// the platform lower-cases. Both are cut from the file name after the last of the separators, up
// to its first ".".
template <class Char>
struct TitleParts {
    std::basic_string_view<Char> first;
    std::basic_string_view<Char> rest;
};

template <class Char>
constexpr TitleParts<Char> SplitTitle(std::basic_string_view<Char> path,
                                      std::basic_string_view<Char> separators) {
    const std::size_t separator = path.find_last_of(separators);
    auto name = separator == path.npos ? path : path.substr(separator + 1);
    name = name.substr(0, name.find(Char('.')));
    // A character beyond the Basic Multilingual Plane is a surrogate pair: two units.
    const bool pair = name.size() >= 2 && (name[0] & 0xFC00) == 0xD800;
    std::size_t firstLength = 0;
    if (!name.empty()) firstLength = pair ? 2 : 1;
    return {name.substr(0, firstLength), name.substr(firstLength)};
}

// The text of the error box: the error's message with a full stop appended when its last byte
// sorts after "." ("File not found" gives "File not found."). UTF-8.
std::string ErrorBoxText(std::string_view message);
