// Whether a 32-bit signed integer is prime. Numbers below 2 (1, 0, -1 and every negative number)
// are not. Deterministic and constant-time in practice: no input takes more than about 35
// modular squarings.
#pragma once

#include <cstdint>

bool IsPrime(std::int32_t n);
