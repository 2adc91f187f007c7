// The places where later chart-type modules join the series driver: each
// draws nothing yet and answers 0, so bar charts draw without them.
#include "vz_types2d.h"

namespace vztypes2d {

INT16 ImageFrameCube(Graph *, DrawEnvironment *, DataAccess *, AxisSpace **, INT16) { return 0; }

// The depth look of bars is not drawn yet: "not available", never a flat
// picture passed off as it.
INT16 Bars3D(DrawEnvironment *, Graph *, DataAccess *, INT16, INT16, INT16, INT16, INT16) { return 9; }

}  // namespace vztypes2d
