/*
 * Builds the application's title on Windows from the executable's path.
 */
#include <windows.h>

#include "ui/ShellText.h"

std::wstring ApplicationTitle(std::wstring_view executablePath) {
    const auto [first, rest] = SplitTitle(executablePath, std::wstring_view(L"\\/"));
    // Lower-casing works in place, so it needs this writable copy of the read-only view.
    std::wstring lower(rest);
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    return std::wstring(first) + lower;
}
