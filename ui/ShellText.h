// Texts that the application object derives, the same for every window toolkit. UTF-8 throughout.
#pragma once

#include <string>
#include <string_view>

// The application's title, which captions its message boxes: the executable's file name without
// its directory and everything from its first ".", the first character kept and every following
// one in lower case ("C:\\Tools\\CHECKER.EXE" gives "Checker").
std::string ApplicationTitle(std::string_view executablePath);

// The text of the error box: the error's message with a full stop appended when its last byte
// sorts after "." ("File not found" gives "File not found.").
std::string ErrorBoxText(std::string_view message);
