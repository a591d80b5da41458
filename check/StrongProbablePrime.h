// The strong probable-prime test to base 2 (one round of Miller-Rabin), the costly half of
// IsPrime, kept apart so that the table of base-2 pseudoprimes can be generated from it.
#pragma once

#include <cstdint>

// For odd n >= 3: false means n is certainly composite; true means n is prime or one of the
// composites listed in Base2Pseudoprimes.inc.
bool IsStrongProbablePrimeBase2(std::uint32_t n);

// The bits of the Montgomery radix R that the test computes with: 64, or 32 on machines without a
// 128-bit product and where PRIMECHECK_MONTGOMERY32 asks for it.
int MontgomeryRadixBits();
