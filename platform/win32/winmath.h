// Integer arithmetic helpers of the Windows layer.
#pragma once

#include "wintypes.h"

// number * numerator / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 for a zero denominator or a result outside 32 bits.
int MulDiv(int number, int numerator, int denominator);
