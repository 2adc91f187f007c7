// Numeric ranges: the start of a min/max accumulation.
#include <cfloat>

#include "kx_vzsdk.h"

extern "C" {

// With zero 0 the bounds are ready to be narrowed by the first value seen.
void SetBounds(REAL *minimum, REAL *maximum, INT16 zero) {
    *minimum = zero ? 0.0 : DBL_MAX;
    *maximum = zero ? 0.0 : DBL_MIN;
}

}  // extern "C"
