// Internal helpers of the layout modules shared with the other engine folders.
#pragma once

#include "kx_vzsdk.h"

namespace vzlayout {

// The 91 sines of the whole degrees 0..90, or null while the library is not
// started.
const REAL *RotationTable();

}  // namespace vzlayout
