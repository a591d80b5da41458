#include "ui/ShellText.h"

namespace {

#ifdef _WIN32
constexpr std::string_view kDirectorySeparators = "\\/";
#else
constexpr std::string_view kDirectorySeparators = "/";
#endif

// Lower case for the scripts a file name here is likely to use: ASCII, Latin-1 and Cyrillic.
char32_t ToLower(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ, Ё among them
    return c;
}

// Decodes the UTF-8 sequence at text[i] and advances i past it; a malformed byte reads as Latin-1.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    if (length <= 1 || i + static_cast<std::size_t>(length - 1) > text.size()) return lead;
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ApplicationTitle(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto separator = name.find_last_of(kDirectorySeparators);
        separator != std::string_view::npos) {
        name.remove_prefix(separator + 1);
    }
    name = name.substr(0, name.find('.'));

    std::string title;
    std::size_t i = 0;
    if (i < name.size()) AppendUtf8(title, NextCodePoint(name, i));
    while (i < name.size()) AppendUtf8(title, ToLower(NextCodePoint(name, i)));
    return title;
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}
