// The check behind the window's button, shared by every window: read the number from the input
// file, test it, and show the verdict while the file is still open.
#pragma once

#include <functional>
#include <string_view>

inline constexpr std::string_view kVerdictPrime = "Простое";
inline constexpr std::string_view kVerdictNotPrime = "Не простое";

// Calls showVerdict with kVerdictPrime or kVerdictNotPrime (UTF-8) and returns once it has
// returned, then releases the file. Every failure leaves as EInOutError, untouched, and the file
// is released on every path out.
void RunCheck(const std::function<void(std::string_view verdict)>& showVerdict);
