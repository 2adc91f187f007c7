// The whole-degree sine table of the 3D view, one for the library.
#include <cmath>

#include "kx_vzsdk.h"
#include "vz_layout.h"

namespace {

constexpr char kModule[] = "C3d_view";
constexpr INT32 kEntries = 91;
constexpr REAL kRadiansPerDegree = 0.017453292519943295;

REAL *gRotationTable = nullptr;

}  // namespace

namespace vzlayout {

const REAL *RotationTable() { return gRotationTable; }

}  // namespace vzlayout

extern "C" {

// A second call recomputes the table in place.
INT16 InitRotation(void) {
    if (!gRotationTable)
        gRotationTable = static_cast<REAL *>(
            _AllocPtr(kEntries * static_cast<INT32>(sizeof(REAL)), kModule, __LINE__));
    if (!gRotationTable) return 8;
    for (INT32 i = 0; i < kEntries; ++i) gRotationTable[i] = std::sin(i * kRadiansPerDegree);
    return 0;
}

INT16 FreeRotation(void) {
    if (gRotationTable) _FreePtr(gRotationTable, kModule, __LINE__);
    gRotationTable = nullptr;
    return 0;
}

}  // extern "C"
